/*
 * Turns loosely typed Graph JSON into the records of graph_records.h. Each record is described by
 * a table of MemberSpec rows whose readers write straight into its fields; read_record() walks the
 * JSON against that table, and nested objects and lists come back to it through their own readers.
 * The first error stops the walk and travels up as text, so a decode gives a whole record or only
 * a description. remember_page_tokens() and created_object_id() stay outside this path and look at
 * single members without judging the rest.
 */
#include "graph_records.h"

#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "mcp/secrets.h"

namespace postdeck {
namespace {

// The strict member-by-member reader. An error description, or nothing when
// the value was read.
using ReadError = std::optional<std::string>;
using MemberReader = std::function<ReadError(const nlohmann::json&)>;

struct MemberSpec {
  const char* name;
  bool required;
  MemberReader read;  // called for present members (not for null optional ones)
};

// The text quotes the value but not the member's name, so a message alone does not tell which
// field was wrong.
std::string invalid_type(const nlohmann::json& value, const std::string& expected) {
  return "invalid type: " + base::describe_json_value(value) + ", expected " + expected;
}

// Reads an object member by member in key order; the first type error wins,
// then the first missing required member in `members` order.
ReadError read_record(const nlohmann::json& value, const char* record_name, const std::vector<MemberSpec>& members) {
  if (!value.is_object()) return invalid_type(value, std::string("struct ") + record_name);
  std::vector<bool> seen(members.size(), false);
  // A page entry with "id": 5 and "access_token": 7 fails on the 7, because "access_token" sorts
  // before "id"; a missing "name" in the same entry would go unreported, as that check runs only
  // after this loop.
  for (const auto& [key, member] : value.items()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (key != members[i].name) continue;
      // A required member that is null counts as seen and still goes to its reader, so it fails as
      // an invalid type and not as a missing field. An optional null is skipped and leaves the
      // record's field untouched.
      seen[i] = !member.is_null() || members[i].required;
      if (member.is_null() && !members[i].required) break;
      if (auto error = members[i].read(member)) return error;
      break;
    }
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].required && !seen[i]) return std::string("missing field `") + members[i].name + "`";
  }
  return std::nullopt;
}

// A JSON string into `out` (a std::string, or an optional one).
template <typename Text>
MemberReader text_into(Text& out) {
  // Holds a reference to the field, so the reader must not outlive the record; the tables here are
  // built for one read_record() call and dropped after it.
  return [&out](const nlohmann::json& value) -> ReadError {
    if (!value.is_string()) return invalid_type(value, "a string");
    // One assignment serves both field kinds; an optional field stays empty unless this line runs.
    out = value.get<std::string>();
    return std::nullopt;
  };
}

// A JSON array whose elements are read by `read_element` into `out`.
template <typename T>
MemberReader list_into(std::vector<T>& out, std::function<ReadError(const nlohmann::json&, T&)> read_element) {
  // `read_element` is captured by copy because the parameter is gone once list_into() returns,
  // while `out` belongs to the caller's record.
  return [&out, read_element](const nlohmann::json& value) -> ReadError {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    out.clear();
    for (const auto& element : value) {
      T item{};
      // One bad element fails the whole list. Those read before it stay in `out`, which does no
      // harm because finish() then drops the record.
      if (auto error = read_element(element, item)) return error;
      out.push_back(std::move(item));
    }
    return std::nullopt;
  };
}

template <typename T>
std::expected<T, std::string> finish(T record, ReadError error) {
  // An error wins over the record, which may be only partly filled by then.
  if (error) return std::unexpected(std::move(*error));
  return record;
}

ReadError read_ig_account(const nlohmann::json& value, IgAccount& out) {
  return read_record(value, "IgAccount",
                     {
                         {"id", true, text_into(out.id)},
                         {"username", false, text_into(out.username)},
                     });
}

ReadError read_page_entry(const nlohmann::json& value, PageEntry& out) {
  return read_record(value, "PageEntry",
                     {
                         {"id", true, text_into(out.id)},
                         {"name", true, text_into(out.name)},
                         {"access_token", true, text_into(out.access_token)},
                         {"instagram_business_account", false,
                          [&out](const nlohmann::json& member) -> ReadError {
                            // Read into a local first, so the page gets an account only when all
                            // of it was read. A null account never reaches this reader, but an
                            // account object without "id" fails the page and with it the whole
                            // listing.
                            IgAccount account;
                            if (auto error = read_ig_account(member, account)) return error;
                            out.instagram_business_account = std::move(account);
                            return std::nullopt;
                          }},
                     });
}

ReadError read_facebook_post(const nlohmann::json& value, FacebookPost& out) {
  return read_record(value, "FacebookPost",
                     {
                         {"id", true, text_into(out.id)},
                         {"message", false, text_into(out.message)},
                         {"created_time", false, text_into(out.created_time)},
                         {"permalink_url", false, text_into(out.permalink_url)},
                         {"full_picture", false, text_into(out.full_picture)},
                         {"status_type", false, text_into(out.status_type)},
                     });
}

ReadError read_instagram_media(const nlohmann::json& value, InstagramMedia& out) {
  return read_record(value, "InstagramMedia",
                     {
                         {"id", true, text_into(out.id)},
                         {"caption", false, text_into(out.caption)},
                         {"timestamp", false, text_into(out.timestamp)},
                         {"permalink", false, text_into(out.permalink)},
                         {"media_type", false, text_into(out.media_type)},
                         {"media_url", false, text_into(out.media_url)},
                     });
}

// An answer whose only known member is the optional list "data".
template <typename Entry>
std::expected<DataList<Entry>, std::string> decode_data_list(const nlohmann::json& value, const char* name,
                                                             ReadError (*read_entry)(const nlohmann::json&, Entry&)) {
  DataList<Entry> record;
  // Entry is spelled out for list_into because a plain function pointer cannot be deduced as a
  // std::function; with the type given, it converts. An answer whose "data" is absent or null
  // decodes to an empty list, not an error.
  auto error = read_record(value, name,
                           {
                               {"data", false, list_into<Entry>(record.data, read_entry)},
                           });
  return finish(std::move(record), std::move(error));
}

}  // namespace

std::expected<AccountsResponse, std::string> decode_accounts_response(const nlohmann::json& value) {
  return decode_data_list<PageEntry>(value, "AccountsResponse", read_page_entry);
}

void remember_page_tokens(const nlohmann::json& accounts_answer) {
  const nlohmann::json* data = base::json_member(accounts_answer, "data");
  // Views into the strings of accounts_answer, valid only while that answer lives and is
  // unchanged.
  std::vector<std::string_view> tokens;
  if (data != nullptr && data->is_array()) {
    for (const auto& page : *data) {
      const nlohmann::json* token = base::json_member(page, "access_token");
      // get_ref is needed here: get<std::string>() would make a temporary and leave the view
      // dangling.
      if (token != nullptr && token->is_string()) tokens.push_back(token->get_ref<const std::string&>());
    }
  }
  if (!tokens.empty()) mcp::remember_listed_secrets(tokens);  // an answer without tokens keeps the last listing
}

std::expected<FacebookPostsResponse, std::string> decode_facebook_posts_response(const nlohmann::json& value) {
  return decode_data_list<FacebookPost>(value, "FacebookPostsResponse", read_facebook_post);
}

std::expected<InstagramMediaResponse, std::string> decode_instagram_media_response(const nlohmann::json& value) {
  return decode_data_list<InstagramMedia>(value, "InstagramMediaResponse", read_instagram_media);
}

// Both members are optional, so even an empty object decodes; the caller has to handle a record
// with neither id.
std::expected<PostIdResponse, std::string> decode_post_id_response(const nlohmann::json& value) {
  PostIdResponse record;
  auto error = read_record(value, "PostIdResponse",
                           {
                               {"id", false, text_into(record.id)},
                               {"post_id", false, text_into(record.post_id)},
                           });
  return finish(std::move(record), std::move(error));
}

std::expected<PermalinkResponse, std::string> decode_permalink_response(const nlohmann::json& value) {
  PermalinkResponse record;
  auto error = read_record(value, "PermalinkResponse",
                           {
                               {"permalink", false, text_into(record.permalink)},
                               {"permalink_url", false, text_into(record.permalink_url)},
                           });
  return finish(std::move(record), std::move(error));
}

// More lenient than decode_post_id_response(): for {"id": 12} that one fails with an invalid type,
// while this one answers nothing.
std::optional<std::string> created_object_id(const nlohmann::json& value) {
  const nlohmann::json* id = base::json_member(value, "id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace postdeck
