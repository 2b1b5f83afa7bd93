#pragma once
// The two-step rule that every guarded write follows, written once:
//
//  1. The inputs are read exactly as the applying call reads them, by the
//     tool's row before its handler runs; the first error is the answer
//     (text_error), in both steps.
//  2. Without "confirm": true the answer is the preview (text_result). No
//     Graph call is made, so a preview works without a token. Preview-only
//     tools stop here whatever "confirm" holds.
//  3. With it, the write runs and the answer is its final text or the error
//     text that ended it. Nothing is kept between the two calls: the
//     confirmed call carries every field again and is read again from scratch.
//
// Each write then checks what Meta reports as its tool prescribes (read-back
// and compare, success flag and read-back, or returned ids only).
#include <expected>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/input/arguments.h"
#include "base/text_or.h"
#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

template <typename Inputs>
using PreviewText = std::function<std::string(const Inputs&)>;
template <typename Inputs>
using ApplyWrite = std::function<base::TextOr(MetaAdsApi&, const Inputs&)>;

// Steps 2 and 3 above for an applying tool, whose row reads its inputs with
// mcp::with_confirm (step 1). A preview-only tool's handler answers
// text_result(preview(inputs)) itself.
template <typename Inputs>
mcp::ToolResult guarded_tool(MetaAdsApi& meta, const mcp::Confirmable<Inputs>& call,
                             const std::type_identity_t<PreviewText<Inputs>>& preview,
                             const std::type_identity_t<ApplyWrite<Inputs>>& apply) {
  if (!call.confirm) return mcp::text_result(preview(call.inputs));
  return mcp::text_or_error(apply(meta, call.inputs));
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
