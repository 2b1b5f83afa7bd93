/*
 * Resolves the campaign and dates of a report from the tool arguments, and wraps the finished text
 * as a tool result. campaign_period must run first, because previous_period builds on the day
 * number it stored.
 */
#include "aux_bins/spendwatch/report_period.h"

#include "aux_bins/spendwatch/arguments.h"
#include "mcp/json_write.h"
#include "mcp/tool_result.h"

namespace spendwatch {

std::expected<std::string, std::string> campaign_id_argument(const nlohmann::json& arguments) {
  return required_identifier(arguments, "campaign_id");
}

std::expected<CampaignPeriod, std::string> campaign_period(const nlohmann::json& arguments, std::int64_t default_days) {
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  CampaignPeriod period;
  period.campaign_id = std::move(*campaign_id);
  period.days = clamp_days(arguments, default_days);
  // Read once and kept: a second clock reading after midnight would shift the previous period
  // against this one.
  period.today = today_day_number();
  period.range = date_range_with_offset_from(period.today, period.days, 0);
  return period;
}

DateRange previous_period(const CampaignPeriod& period) {
  // The offset equals the length. With 7 days the current range is today and the 6 days before it,
  // and this one is the 7 days before those.
  return date_range_with_offset_from(period.today, period.days, period.days);
}

std::string time_range_param(const DateRange& range) {
  return mcp::to_compact_json(nlohmann::json{{"since", range.since}, {"until", range.until}});
}

nlohmann::json report_result(const std::expected<std::string, std::string>& report) {
  return report ? mcp::text_result(*report) : mcp::text_error(report.error());
}

}  // namespace spendwatch
