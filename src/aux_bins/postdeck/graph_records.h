#pragma once
// Typed views of the Graph answers postdeck relies on. Decoding is strict:
// a required member that is missing, or any known member of the wrong JSON
// type, fails with a description such as "missing field `access_token`" or
// "invalid type: integer `5`, expected a string". Unknown members are
// ignored; an optional member that is null counts as absent.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace postdeck {

// An answer that lists its entries in "data".
template <typename Entry>
struct DataList {
  std::vector<Entry> data;
};

struct IgAccount {
  std::string id;
  std::optional<std::string> username;
};

struct PageEntry {
  std::string id;
  std::string name;
  std::string access_token;
  std::optional<IgAccount> instagram_business_account;
};

using AccountsResponse = DataList<PageEntry>;

struct FacebookPost {
  std::string id;
  std::optional<std::string> message;
  std::optional<std::string> created_time;
  std::optional<std::string> permalink_url;
  std::optional<std::string> full_picture;
  std::optional<std::string> status_type;
};

using FacebookPostsResponse = DataList<FacebookPost>;

struct InstagramMedia {
  std::string id;
  std::optional<std::string> caption;
  std::optional<std::string> timestamp;
  std::optional<std::string> permalink;
  std::optional<std::string> media_type;
  std::optional<std::string> media_url;
};

using InstagramMediaResponse = DataList<InstagramMedia>;

struct PostIdResponse {
  std::optional<std::string> id;
  std::optional<std::string> post_id;
};

struct PermalinkResponse {
  std::optional<std::string> permalink;
  std::optional<std::string> permalink_url;
};

std::expected<AccountsResponse, std::string> decode_accounts_response(const nlohmann::json& value);

// Holds every string "access_token" of the Page entries under "data" as the
// secrets of the latest listing, whatever the rest of the answer holds. Called
// before decode_accounts_response: a decode error may quote the entry that
// holds one.
void remember_page_tokens(const nlohmann::json& accounts_answer);
std::expected<FacebookPostsResponse, std::string> decode_facebook_posts_response(const nlohmann::json& value);
std::expected<InstagramMediaResponse, std::string> decode_instagram_media_response(const nlohmann::json& value);
std::expected<PostIdResponse, std::string> decode_post_id_response(const nlohmann::json& value);
std::expected<PermalinkResponse, std::string> decode_permalink_response(const nlohmann::json& value);

// The "id" of an answer that created an object, when it is a JSON string;
// no other member is read.
std::optional<std::string> created_object_id(const nlohmann::json& value);

}  // namespace postdeck
