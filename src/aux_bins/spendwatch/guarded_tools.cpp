// Placeholders of the guarded tools; they make no Graph call.
#include "aux_bins/spendwatch/tools.h"

#include "mcp/tool_result.h"

namespace spendwatch {

// The arguments are not read, so a valid call and a malformed one get the same error, and no
// preview text is produced.
nlohmann::json meta_ads_preview_budget_update(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_preview_budget_update is not available yet");
}

// "confirm": true makes no difference here. The answer is an error, not a plain text result, so a
// caller cannot take it for a finished write.
nlohmann::json meta_ads_update_budget(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_update_budget is not available yet");
}

nlohmann::json meta_ads_preview_draft(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_preview_draft is not available yet");
}

// No draft is made and the answer carries no id, so no later step can build on it.
nlohmann::json meta_ads_create_draft(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_create_draft is not available yet");
}

nlohmann::json meta_ads_preview_structure_draft(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_preview_structure_draft is not available yet");
}

nlohmann::json meta_ads_create_structure_draft(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_create_structure_draft is not available yet");
}

// The message spells out the tool's own name by hand; when a tool is renamed, its text has to
// change with it.
nlohmann::json meta_ads_pause_campaign(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_pause_campaign is not available yet");
}

nlohmann::json meta_ads_resume_campaign(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_resume_campaign is not available yet");
}

// Nothing is posted or created, with or without confirmation, so repeating the call has no effect.
nlohmann::json meta_ads_boost_post(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_boost_post is not available yet");
}

nlohmann::json meta_ads_preview_boost_post(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_preview_boost_post is not available yet");
}

}  // namespace spendwatch
