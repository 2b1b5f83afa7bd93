#pragma once
// postdeck's Graph client as its tools see it: each call is recorded and
// answered from the script.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "meta_social_client.h"
#include "scripted_answers.h"

namespace postdeck::testing {

struct RecordedCall {
  std::string method;  // "GET", "POST" or "UPLOAD"
  std::string path;
  Params params;
};

class FakeMetaSocial final : public MetaSocialApi, public testing_support::ScriptedAnswers<nlohmann::json> {
 public:
  std::vector<RecordedCall> calls;

  GraphResult request(Method method, const GraphPath& path, const Params& params) override {
    calls.push_back({platform::graph::method_name(method), path.text(), params});
    return next_answer();
  }
  GraphResult post_file(const GraphPath& path, const UploadFile& /*file*/, const Params& fields) override {
    calls.push_back({"UPLOAD", path.text(), fields});
    return next_answer();
  }

 private:
  // The next scripted JSON value, as the client hands an answer over.
  GraphResult next_answer() {
    auto scripted = next();
    if (!scripted) return std::unexpected(std::move(scripted.error()));
    return GraphAnswer(std::move(*scripted));
  }
};

}  // namespace postdeck::testing
