#pragma once
// spendwatch's Graph client as its tools see it: each call is recorded and
// answered from the script.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "scripted_answers.h"

namespace spendwatch::testing {

struct RecordedCall {
  std::string method;
  std::string path;
  Params params;
};

class FakeMetaAds final : public MetaAdsApi, public testing_support::ScriptedAnswers<nlohmann::json> {
 public:
  std::vector<RecordedCall> calls;

  GraphResult request(Method method, const GraphPath& path, const Params& params) override {
    calls.push_back({platform::graph::method_name(method), path.text(), params});
    return next();
  }
};

}  // namespace spendwatch::testing
