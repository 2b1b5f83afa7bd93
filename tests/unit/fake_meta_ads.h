#pragma once
// spendwatch's Graph client as its tools see it, answered from a script: each
// call is recorded and takes the next queued answer (an error text once the
// queue is empty).
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"

namespace spendwatch::testing {

struct RecordedCall {
  std::string method;
  std::string path;
  GraphParams params;
};

class FakeMetaAds final : public MetaAdsApi {
 public:
  std::deque<GraphResult> answers;
  std::vector<RecordedCall> calls;

  GraphResult request(std::string_view method, std::string_view path, const GraphParams& params) override {
    calls.push_back({std::string(method), std::string(path), params});
    if (answers.empty()) return std::unexpected(std::string("no answer queued"));
    GraphResult answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace spendwatch::testing
