/*
 * Carries spendwatch's calls to the Meta Graph API. The helpers first turn an id into a checked
 * path, then send the request through the MetaAdsApi interface, so they work with any
 * implementation of it; HttpMetaAds passes requests on to the shared Graph client. Errors travel
 * back as text in the result, and a path error returns before any request is made.
 */
#include "aux_bins/spendwatch/meta_ads_client.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "base/ascii.h"
#include "base/text_or.h"
#include "base/utf8.h"
#include "mcp/secrets.h"
#include "platform/graph_api.h"
#include "platform/path_segment.h"

namespace spendwatch {
namespace {

using platform::graph::FailureKind;

// How a failed exchange reads for spendwatch's users: the shared words, but a
// body that breaks off is told by the HTTP client's description alone.
// (An answer outside 2xx without an error object is data here, so the
// http_status kind never reaches this.)
std::string failure_text(const platform::graph::Failure& failure) {
  // A failure without a detail gives an empty text here.
  if (failure.kind == FailureKind::body_broke_off) return failure.detail.value_or("");
  return platform::graph::shared_failure_text(failure);
}

// Where spendwatch parts from postdeck: JSON without an error object is data,
// whatever the status.
constexpr platform::graph::AnswerPolicy kAnswers{platform::graph::NonSuccessJson::data, failure_text};

}  // namespace

HttpMetaAds::HttpMetaAds(std::optional<std::string> token) : graph_(std::move(token), kNotConnected, kAnswers) {
  // Reads the token back from graph_ because the parameter has already been moved from.
  // Registering it here, in the constructor, means it is known as a secret before the first
  // request can be sent.
  if (graph_.token()) mcp::remember_secret(*graph_.token());
}

GraphResult HttpMetaAds::request(Method method, const GraphPath& path, const Params& params) {
  return graph_.request(method, path, params);
}

std::expected<GraphPath, std::string> id_path(std::string_view id) {
  auto segment = platform::PathSegment::encode(id);
  // The rejected id is repeated in the message, so the user can see which value was refused.
  if (!segment) return std::unexpected("id inválido para Meta: " + std::string(id));
  return GraphPath(*segment);
}

std::expected<GraphPath, std::string> id_path(std::string_view id, GraphPath::Fixed edge) {
  // Built only to reuse the one-argument overload's check and error text; its path is returned
  // only on failure.
  auto node = id_path(id);
  if (!node) return node;
  // Dereferencing without a test is sound because the same id was encoded successfully just above.
  return GraphPath(*platform::PathSegment::encode(id), edge);
}

GraphResult read_object(MetaAdsApi& meta, std::string_view id, const char* fields) {
  auto path = id_path(id);
  if (!path) return std::unexpected(path.error());
  return meta.request(Method::get, *path, {{"fields", fields}});
}

GraphResult post_to(MetaAdsApi& meta, std::string_view id, const Params& params) {
  auto path = id_path(id);
  if (!path) return std::unexpected(path.error());
  return meta.request(Method::post, *path, params);
}

GraphResult post_to(MetaAdsApi& meta, std::string_view id, GraphPath::Fixed edge, const Params& params) {
  auto path = id_path(id, edge);
  if (!path) return std::unexpected(path.error());
  return meta.request(Method::post, *path, params);
}

GraphResult fetch_campaign_snapshot(MetaAdsApi& meta, std::string_view campaign_id) {
  return read_object(meta, campaign_id, campaign_fields::kSnapshot);
}

GraphResult fetch_insights(MetaAdsApi& meta, std::string_view campaign_id, const char* fields, const DateRange& range,
                           const Params& more) {
  auto path = id_path(campaign_id, "insights");
  if (!path) return std::unexpected(path.error());
  Params params = {{"fields", fields}, {"time_range", time_range_value(range)}};
  // Extra parameters are appended after the two fixed ones, keeping the caller's order. They are
  // not checked for repeats, so a caller passing "fields" again would send it twice.
  params.insert(params.end(), more.begin(), more.end());
  return meta.request(Method::get, *path, params);
}

// Reads the currency from the account, then normalises it: " usd " becomes "USD". A failed request
// keeps its own error text, while a missing or malformed currency gives the single message below.
// The upper-case result is what currency_minor_unit_divisor needs to find currencies such as JPY
// in its lists.
base::TextOr account_currency(MetaAdsApi& meta, const std::string& account_id) {
  auto answer = read_object(meta, account_id, "currency");
  if (!answer) return std::unexpected(answer.error());
  const std::string invalid = "Meta no devolvió una moneda ISO válida para la cuenta";
  auto currency = text_member(*answer, "currency");
  if (!currency) return std::unexpected(invalid);
  std::string code(base::trim_unicode_white_space(*currency));
  // Measured after trimming, so surrounding white space does not count; the size is in bytes, and
  // the loop then refuses anything but ASCII letters.
  if (code.size() != 3) return std::unexpected(invalid);
  for (char& c : code) {
    if (!base::is_ascii_alpha(c)) return std::unexpected(invalid);
    c = base::to_ascii_upper(c);
  }
  return code;
}

}  // namespace spendwatch
