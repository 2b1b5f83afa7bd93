#pragma once
// The two-step rule that every guarded write follows, written once. Its
// invariants:
//
//  G1. The inputs are read exactly as the applying call reads them, by the
//      tool's row before its handler runs; the first error is the answer
//      (text_error), in both steps.
//  G2. Without "confirm": true the answer is the preview (text_result), which
//      says that nothing changed (preview_footer). The preview is made from
//      the inputs alone: it is given no Graph client, so it cannot call Meta,
//      and a preview works without a token. Preview-only tools stop here
//      whatever "confirm" holds; their handlers take no client either.
//  G3. With it, the write runs once and the answer is its final text or the
//      error text that ended it, never a preview. Nothing is kept between the
//      two calls: the confirmed call carries every field again and is read
//      again from scratch.
//
// Each write then checks what Meta reports as its tool prescribes (read-back
// and compare, success flag and read-back, or returned ids only).
#include <cassert>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/text_or.h"
#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

// The line of preview_footer that tells a preview from any other answer.
inline constexpr std::string_view kNothingChanged = "\nwould_change: false\n";

// G2 and G3 for an applying tool, whose row reads its inputs with
// mcp::with_confirm (G1): preview(inputs) gives the preview's text, and
// write(meta, inputs) the write's final text or its error text.
template <typename Inputs, typename Preview, typename Write>
mcp::ToolResult guarded_tool(MetaAdsApi& meta, const mcp::Confirmable<Inputs>& call, const Preview& preview,
                             const Write& write) {
  static_assert(std::is_invocable_r_v<std::string, const Preview&, const Inputs&>,
                "G2: a preview is made from the inputs alone, without the Graph client");
  static_assert(std::is_invocable_r_v<base::TextOr, const Write&, MetaAdsApi&, const Inputs&>);
  if (!call.confirm) {
    std::string text = preview(call.inputs);
    assert(text.find(kNothingChanged) != std::string::npos && "G2: a preview says that nothing changed");
    return mcp::text_result(std::move(text));
  }
  base::TextOr written = write(meta, call.inputs);
  assert((!written || written->find(kNothingChanged) == std::string::npos) && "G3: a confirmed write is no preview");
  return mcp::text_or_error(std::move(written));
}

// Lines joined by "\n" (no trailing line break).
std::string join_lines(const std::vector<std::string>& lines);
// Items joined by ", "; `empty_text` when there are none.
std::string join_list(const std::vector<std::string>& items, std::string_view empty_text = "");

// One line of a field preview: "· {label}: {value}".
struct PreviewField {
  std::string_view label;
  std::string value;
};
// "PREVIEW (sin cambios) — {title}", a line per field, then the footer whose
// instruction names `applying_tool` (resend_instruction).
std::string field_preview(std::string_view title, std::initializer_list<PreviewField> fields,
                          std::string_view applying_tool);

// The closing lines of every preview: an empty line, the two flags, then
// `instruction`.
std::string preview_footer(std::string_view instruction);

}  // namespace spendwatch
