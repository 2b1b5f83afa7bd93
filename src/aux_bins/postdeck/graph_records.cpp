#include "graph_records.h"


#include "record_reader.h"

namespace postdeck {
namespace {

template <typename T>
std::expected<T, std::string> finish(T record, ReadError error) {
  if (error) return std::unexpected(std::move(*error));
  return record;
}

ReadError read_ig_account(const nlohmann::json& value, IgAccount& out) {
  return read_record(value, "IgAccount", {
      {"id", true, text_into(out.id)},
      {"username", false, optional_text_into(out.username)},
  });
}

ReadError read_page_entry(const nlohmann::json& value, PageEntry& out) {
  return read_record(value, "PageEntry", {
      {"id", true, text_into(out.id)},
      {"name", true, text_into(out.name)},
      {"access_token", true, text_into(out.access_token)},
      {"instagram_business_account", false, [&out](const nlohmann::json& member) -> ReadError {
         IgAccount account;
         if (auto error = read_ig_account(member, account)) return error;
         out.instagram_business_account = std::move(account);
         return std::nullopt;
       }},
  });
}

ReadError read_facebook_post(const nlohmann::json& value, FacebookPost& out) {
  return read_record(value, "FacebookPost", {
      {"id", true, text_into(out.id)},
      {"message", false, optional_text_into(out.message)},
      {"created_time", false, optional_text_into(out.created_time)},
      {"permalink_url", false, optional_text_into(out.permalink_url)},
      {"full_picture", false, optional_text_into(out.full_picture)},
      {"status_type", false, optional_text_into(out.status_type)},
  });
}

ReadError read_instagram_media(const nlohmann::json& value, InstagramMedia& out) {
  return read_record(value, "InstagramMedia", {
      {"id", true, text_into(out.id)},
      {"caption", false, optional_text_into(out.caption)},
      {"timestamp", false, optional_text_into(out.timestamp)},
      {"permalink", false, optional_text_into(out.permalink)},
      {"media_type", false, optional_text_into(out.media_type)},
      {"media_url", false, optional_text_into(out.media_url)},
  });
}

// An answer whose only known member is the optional list "data".
template <typename Entry>
std::expected<DataList<Entry>, std::string> decode_data_list(const nlohmann::json& value, const char* name,
                                                             ReadError (*read_entry)(const nlohmann::json&, Entry&)) {
  DataList<Entry> record;
  auto error = read_record(value, name, {
      {"data", false, list_into<Entry>(record.data, read_entry)},
  });
  return finish(std::move(record), std::move(error));
}

}  // namespace

std::expected<AccountsResponse, std::string> decode_accounts_response(const nlohmann::json& value) {
  return decode_data_list<PageEntry>(value, "AccountsResponse", read_page_entry);
}

std::expected<FacebookPostsResponse, std::string> decode_facebook_posts_response(const nlohmann::json& value) {
  return decode_data_list<FacebookPost>(value, "FacebookPostsResponse", read_facebook_post);
}

std::expected<InstagramMediaResponse, std::string> decode_instagram_media_response(const nlohmann::json& value) {
  return decode_data_list<InstagramMedia>(value, "InstagramMediaResponse", read_instagram_media);
}

std::expected<PostIdResponse, std::string> decode_post_id_response(const nlohmann::json& value) {
  PostIdResponse record;
  auto error = read_record(value, "PostIdResponse", {
      {"id", false, optional_text_into(record.id)},
      {"post_id", false, optional_text_into(record.post_id)},
  });
  return finish(std::move(record), std::move(error));
}

std::expected<PermalinkResponse, std::string> decode_permalink_response(const nlohmann::json& value) {
  PermalinkResponse record;
  auto error = read_record(value, "PermalinkResponse", {
      {"permalink", false, optional_text_into(record.permalink)},
      {"permalink_url", false, optional_text_into(record.permalink_url)},
  });
  return finish(std::move(record), std::move(error));
}

}  // namespace postdeck
