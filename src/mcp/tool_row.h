#pragma once
// One row of a tool table: what tools/list shows of a tool, how its inputs are
// read into a struct, and the handler that takes the struct.
//
//   mcp::row("search_memory", "Full-text search …", object({…}, {"query"}), database,
//            search_memory_inputs, search_memory)
//
// The core calls the reader first; its error text is the tool's answer
// (text_error) and the handler does not run. Otherwise the handler gets the
// context the row was bound to and the inputs. Readers take the arguments
// exactly as the call sent them; the adaptors below (with_confirm,
// object_arguments) are readers made of a reader.
//
// The row's reader and handler are called directly from the one lambda that
// Tool::handler holds: that std::function is the only type-erased hop between
// the loop and a tool's handler, so the adaptors and rows are plain templates
// over callables (never a std::function of their own).
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "base/json_read.h"
#include "mcp/arguments.h"
#include "mcp/server.h"
#include "mcp/tool_result.h"

namespace mcp {

// The inputs a reader gives for `Read`.
template <typename Read>
using InputsOf = typename std::invoke_result_t<const Read&, const nlohmann::json&>::value_type;

// The inputs of a tool that reads no argument.
struct NoInputs {};
inline std::expected<NoInputs, std::string> no_inputs(const nlohmann::json&) { return NoInputs{}; }

// A row whose handler takes `context` and the inputs: handle(context, inputs).
template <typename Context, typename Read, typename Handle>
Tool row(std::string name, std::string description, Schema input_schema, Context& context, Read read, Handle handle) {
  return {std::move(name), std::move(description), std::move(input_schema),
          [&context, read = std::move(read), handle = std::move(handle)](const nlohmann::json& arguments) {
            auto inputs = read(arguments);
            if (!inputs) return text_error(std::move(inputs.error()));
            return handle(context, *inputs);
          }};
}

// A row whose handler takes the inputs alone: handle(inputs).
template <typename Read, typename Handle>
Tool row(std::string name, std::string description, Schema input_schema, Read read, Handle handle) {
  return {std::move(name), std::move(description), std::move(input_schema),
          [read = std::move(read), handle = std::move(handle)](const nlohmann::json& arguments) {
            auto inputs = read(arguments);
            if (!inputs) return text_error(std::move(inputs.error()));
            return handle(*inputs);
          }};
}

// The inputs of a two-step tool: what `Read` gives, and whether "confirm" is
// the JSON value true.
template <typename Inputs>
struct Confirmable {
  Inputs inputs;
  bool confirm = false;
};

// A reader of Confirmable inputs: `read` first (its error wins), then "confirm".
template <typename Read>
auto with_confirm(Read read) {
  return [read = std::move(read)](
             const nlohmann::json& arguments) -> std::expected<Confirmable<InputsOf<Read>>, std::string> {
    auto inputs = read(arguments);
    if (!inputs) return std::unexpected(std::move(inputs.error()));
    return Confirmable<InputsOf<Read>>{std::move(*inputs), confirm_argument(arguments)};
  };
}

// A reader that reads arguments that are not a JSON object as an object
// without members, then as `read` does.
template <typename Read>
auto object_arguments(Read read) {
  return
      [read = std::move(read)](const nlohmann::json& arguments) { return read(base::json_object_or_empty(arguments)); };
}

}  // namespace mcp
