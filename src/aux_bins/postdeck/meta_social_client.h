#pragma once
// The one way postdeck reaches Meta: a Graph method, path and parameters in,
// a JSON value or a one-line Spanish error out.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/graph_api.h"
#include "platform/path_segment.h"

namespace postdeck {

// One Graph answer's JSON value; graph_records reads it.
using GraphAnswer = platform::graph::Answer;

// A Graph answer or a one-line Spanish error text.
using GraphResult = std::expected<GraphAnswer, std::string>;

using platform::GraphPath;
using platform::graph::Method;
using platform::graph::Params;

inline constexpr const char* kNotConnected =
    "Meta Social no está conectado (falta el token de acceso). Conectá Meta Social desde Halvora primero.";

// A local image sent as the "source" part of a multipart upload.
struct UploadFile {
  std::string file_name;
  std::string content_type;
  std::string bytes;
};

class MetaSocialApi {
 public:
  virtual ~MetaSocialApi() = default;
  // Parameters travel in the query string, also for POST (whose body is empty).
  // The user token is appended unless the caller passes its own "access_token".
  virtual GraphResult request(Method method, const GraphPath& path, const Params& params) = 0;
  // Multipart POST: "source" (the file), "access_token", then the other fields in order.
  virtual GraphResult post_file(const GraphPath& path, const UploadFile& file, const Params& fields) = 0;
};

class HttpMetaSocial final : public MetaSocialApi {
 public:
  explicit HttpMetaSocial(std::optional<std::string> user_token);

  GraphResult request(Method method, const GraphPath& path, const Params& params) override;
  GraphResult post_file(const GraphPath& path, const UploadFile& file, const Params& fields) override;

 private:
  platform::graph::Client graph_;
};

}  // namespace postdeck
