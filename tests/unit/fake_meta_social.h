#pragma once
// postdeck's Graph client as its tools see it, answered from a script: each
// call is recorded and takes the next queued answer (an error text once the
// queue is empty).
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "meta_social_client.h"

namespace postdeck::testing {

struct RecordedCall {
  std::string method;  // "GET", "POST" or "UPLOAD"
  std::string path;
  Params params;
};

class FakeMetaSocial final : public MetaSocialApi {
 public:
  std::deque<GraphResult> answers;
  std::vector<RecordedCall> calls;

  GraphResult request(HttpMethod method, const std::string& path, const Params& params) override {
    calls.push_back({method == HttpMethod::Post ? "POST" : "GET", path, params});
    return next();
  }
  GraphResult post_file(const std::string& path, const UploadFile& /*file*/, const Params& fields) override {
    calls.push_back({"UPLOAD", path, fields});
    return next();
  }

 private:
  GraphResult next() {
    if (answers.empty()) return std::unexpected(std::string("no answer queued"));
    GraphResult answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace postdeck::testing
