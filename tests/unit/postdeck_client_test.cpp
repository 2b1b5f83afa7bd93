/*
 * Checks how answers of the Graph API are decoded and turned into publishing targets and post
 * lists, with no network involved. Decoders take parsed JSON and return a record or an error text,
 * which the tables compare word for word. The target tests script answers into a fake client and
 * then look at the calls it recorded. The rest covers plain functions for image types, limits,
 * line layout and sorting.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json_read.h"
#include "base/json_write.h"
#include "fake_meta_social.h"
#include "graph_records.h"
#include "media_type.h"
#include "meta_social_client.h"
#include "recent_posts.h"
#include "targets.h"

namespace {

// The text must be well-formed JSON; the errors under test arise later, in decoding.
nlohmann::json json_of(const char* text) { return base::parse_json(text).value(); }

// Decoding keeps the shape of what was read, or gives the description.
std::string accounts_outcome(const char* text) {
  auto decoded = postdeck::decode_accounts_response(json_of(text));
  // Errors and records share one string form, so a single table can cover both.
  if (!decoded) return decoded.error();
  std::string out;
  for (const auto& page : decoded->data) {
    out += page.id + "/" + page.name + "/" + page.access_token;
    if (page.instagram_business_account) {
      // A missing username is written as "-": page 1 with the account 9 reads "1/P/t+9@-;".
      out += "+" + page.instagram_business_account->id + "@" + page.instagram_business_account->username.value_or("-");
    }
    out += ";";
  }
  return out;
}

TEST(PostdeckGraphRecords, AccountsDecodeStrictly) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Missing and null data both mean an empty list, and unknown members are ignored. Optional
  // members may be null, required ones may not. The spelling of a number decides its type in the
  // message: -2 is an integer, while -2e0 is a floating point shown as -2.0.
  const Case cases[] = {
      {"{}", ""},
      {R"({"data":null,"paging":{}})", ""},
      {R"({"data":[{"id":"1","name":"P","access_token":"t","extra":3}]})", "1/P/t;"},
      {R"({"data":[{"id":"1","name":"P","access_token":"t","instagram_business_account":{"id":"9"}}]})", "1/P/t+9@-;"},
      {R"({"data":[{"id":"1","name":"P","access_token":"t","instagram_business_account":null}]})", "1/P/t;"},
      {R"({"data":[{"id":"1","name":"P"}]})", "missing field `access_token`"},
      {R"({"data":[{"access_token":"t"}]})", "missing field `id`"},
      {R"({"data":[{"id":5,"name":"P","access_token":"t"}]})", "invalid type: integer `5`, expected a string"},
      {R"({"data":[{"id":"1","name":null,"access_token":"t"}]})", "invalid type: null, expected a string"},
      // a type error is found while reading, before missing members are counted
      {R"({"data":[{"id":"1","name":1.5}]})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"data":[{"id":"1","name":"P","access_token":"t","instagram_business_account":{"username":"u"}}]})",
       "missing field `id`"},
      {R"({"data":[{"id":"1","name":"P","access_token":"t","instagram_business_account":"x\"y\n"}]})",
       R"(invalid type: string "x\"y\n", expected struct IgAccount)"},
      {R"({"data":[{"id":0.1}]})", "invalid type: floating point `0.1`, expected a string"},
      {R"({"data":[{"id":-2e0}]})", "invalid type: floating point `-2.0`, expected a string"},
      {R"({"data":[{"id":-2}]})", "invalid type: integer `-2`, expected a string"},
      {R"({"data":{"id":"1"}})", "invalid type: map, expected a sequence"},
      {R"({"data":[true]})", "invalid type: boolean `true`, expected struct PageEntry"},
      {"null", "invalid type: null, expected struct AccountsResponse"},
      {"[]", "invalid type: sequence, expected struct AccountsResponse"},
  };
  for (const auto& c : cases) EXPECT_EQ(accounts_outcome(c.json), c.expected) << c.json;
}

TEST(PostdeckGraphRecords, PostsMediaAndPublishAnswers) {
  auto posts = postdeck::decode_facebook_posts_response(json_of(R"({"data":[{"id":"1_2","message":"m"}]})"));
  ASSERT_TRUE(posts);
  EXPECT_EQ(posts->data.at(0).message.value_or(""), "m");
  // Only the id is required of a post; an absent time is no error.
  EXPECT_FALSE(posts->data.at(0).created_time);
  EXPECT_EQ(postdeck::decode_facebook_posts_response(json_of(R"({"data":[{"message":"m"}]})")).error(),
            "missing field `id`");
  EXPECT_EQ(postdeck::decode_instagram_media_response(json_of(R"({"data":[{"id":"m","caption":[]}]})")).error(),
            "invalid type: sequence, expected a string");

  auto both = postdeck::decode_post_id_response(json_of(R"({"id":"p","post_id":"1_2"})"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->post_id.value_or(""), "1_2");
  EXPECT_EQ(postdeck::decode_post_id_response(json_of(R"({"id":7})")).error(),
            "invalid type: integer `7`, expected a string");
  EXPECT_EQ(postdeck::decode_permalink_response(json_of("true")).error(),
            "invalid type: boolean `true`, expected struct PermalinkResponse");
}

TEST(PostdeckUploadedImage, ContentTypeAndFileName) {
  struct Case {
    std::string path;
    const char* content_type;
    const char* file_name;
  };
  // The type follows the last extension of the file name, whatever its case, with image/png as the
  // fallback. A leading dot (.jpg) or a dot in a directory (/x.jpg/a) is no extension. A name that
  // is not UTF-8 is replaced by imagen.png, but its type still comes from the original path, so
  // the two can disagree.
  const Case cases[] = {
      {"/tmp/foto.jpg", "image/jpeg", "foto.jpg"},
      {"/tmp/FOTO.JPG", "image/jpeg", "FOTO.JPG"},
      {"fotos/a.JpEg", "image/jpeg", "a.JpEg"},
      {"/x/a.webp", "image/webp", "a.webp"},
      {"/x/a.GIF", "image/gif", "a.GIF"},
      {"/x/a.png", "image/png", "a.png"},
      {"/x/sin_extension", "image/png", "sin_extension"},
      {"/x/.jpg", "image/png", ".jpg"},
      {"/x/a.tar.jpg", "image/jpeg", "a.tar.jpg"},
      {"/x.jpg/a", "image/png", "a"},
      {"/x/año.jpg", "image/jpeg", "año.jpg"},
      {"/x/a\xFF.jpg", "image/jpeg", "imagen.png"},
      {"/x/a.jp\xFF", "image/png", "imagen.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(postdeck::image_content_type(c.path), c.content_type) << c.path;
    EXPECT_EQ(postdeck::upload_file_name(c.path), c.file_name) << c.path;
  }
  // Returns an error only for a malformed type: one without a slash, with nothing after it, or
  // with a space inside.
  EXPECT_FALSE(postdeck::media_type_error("image/jpeg"));
  EXPECT_TRUE(postdeck::media_type_error("imagen"));
  EXPECT_TRUE(postdeck::media_type_error("image/"));
  EXPECT_TRUE(postdeck::media_type_error("ima ge/png"));
}

TEST(PostdeckRecentPosts, LimitReading) {
  struct Case {
    const char* arguments;
    int limit;
  };
  // Non-negative integers are clamped to 1 through 25; anything else gives the default of 5. So
  // 2.0 gives 5, not 2, as it is not written as an integer. The largest unsigned 64-bit value must
  // give 25, where reading it as signed would make it -1 and give 5.
  const Case cases[] = {
      {"{}", 5},
      {R"({"limit":0})", 1},
      {R"({"limit":1})", 1},
      {R"({"limit":25})", 25},
      {R"({"limit":100})", 25},
      {R"({"limit":-3})", 5},
      {R"({"limit":2.0})", 5},
      {R"({"limit":3.5})", 5},
      {R"({"limit":"10"})", 5},
      {R"({"limit":null})", 5},
      {R"({"limit":18446744073709551615})", 25},
      {"[]", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(postdeck::recent_posts_limit(json_of(c.arguments)), c.limit) << c.arguments;
}

TEST(PostdeckRecentPosts, EntryLinesSplitAtTheFirstFourTabs) {
  EXPECT_EQ(postdeck::entry_line({"2024-01-01", "Página", "facebook", "hola", "https://x"}),
            "• 2024-01-01 · Página (facebook) — hola — https://x\n");
  // A tab inside the text ends its column; the rest joins the link column.
  EXPECT_EQ(postdeck::entry_line({"d", "P", "facebook", "uno\tdos", "id 1"}), "• d · P (facebook) — uno — dos\tid 1\n");
  // Empty columns keep their separators, so the line's layout never shifts.
  EXPECT_EQ(postdeck::entry_line({"d", "P", "", "", ""}), "• d · P () —  — \n");
}

TEST(PostdeckRecentPosts, SortIsDescendingByteOrderAndStable) {
  // Each post written as its fields joined by tabs, for comparing orders.
  auto joined = [](const std::vector<postdeck::RecentPost>& posts) {
    std::vector<std::string> lines;
    for (const auto& p : posts)
      lines.push_back(p.date + "\t" + p.target + "\t" + p.platform + "\t" + p.text + "\t" + p.link);
    return lines;
  };
  // The same order as byte order of the joined lines: a tab (0x09) after a
  // shorter field sorts above a control byte, below any printable one.
  std::vector<postdeck::RecentPost> posts = {{"2024-01-01", "B", "", "", ""},    {"fecha desconocida", "A", "", "", ""},
                                             {"2024-03-01", "A", "", "", ""},    {"2024-01-01", "B", "", "", ""},
                                             {"\xC3\xA9", "", "", "", ""},       {"2024-01-01", "A", "", "", ""},
                                             {"2024-01-01\x01", "", "", "", ""}, {"2024-01-01", "B", "", "", "second"}};
  // Bytes compare as unsigned: 0xC3 comes above "f", which comes above "2". With signed characters
  // it would sort last. The post with the link "second" comes before its two twins because their
  // joined text is only a prefix of its own.
  postdeck::sort_newest_first(posts);
  const std::vector<std::string> expected = {
      "\xC3\xA9\t\t\t\t",    "fecha desconocida\tA\t\t\t", "2024-03-01\tA\t\t\t", "2024-01-01\tB\t\t\tsecond",
      "2024-01-01\tB\t\t\t", "2024-01-01\tB\t\t\t",        "2024-01-01\tA\t\t\t", "2024-01-01\x01\t\t\t\t"};
  EXPECT_EQ(joined(posts), expected);
  // Posts whose joined texts are equal keep their order.
  std::vector<postdeck::RecentPost> tied = {{"d\tP", "x", "", "", ""}, {"d", "P\tx", "", "", ""}};
  // Both posts join to the same text, d, P and x followed by empty columns, though the tab sits in
  // a different field.
  postdeck::sort_newest_first(tied);
  EXPECT_EQ(tied[0].date, "d\tP");
  // Sorting again from the opposite start tells a stable tie from a field-by-field comparison,
  // which would put the same post first both times.
  std::swap(tied[0], tied[1]);
  postdeck::sort_newest_first(tied);
  EXPECT_EQ(tied[0].date, "d");
}

}  // namespace

namespace postdeck_targets {

using postdeck::Platform;
using postdeck::testing::FakeMetaSocial;

// Writes each target as id|label|token|platform, so one string comparison covers content and
// order.
std::string listed(const std::vector<postdeck::Target>& targets) {
  std::string out;
  for (const auto& t : targets) {
    out += t.id + "|" + t.label + "|" + t.page_access_token + "|" + postdeck::platform_word(t.platform) + ";";
  }
  return out;
}

TEST(PostdeckTargets, OneAccountsCallPagesThenTheirInstagramAccounts) {
  FakeMetaSocial graph;
  // The three pages cover an Instagram account without a username, one with a username and no
  // account at all.
  graph.answers.push_back(json_of(R"({"data":[
      {"id":"1","name":"Café","access_token":"P1","instagram_business_account":{"id":"ig1"}},
      {"id":"2","name":"Dos","access_token":"P2","instagram_business_account":{"id":"ig2","username":"dos"}},
      {"id":"3","name":"Tres","access_token":"P3","instagram_business_account":null}]})"));
  auto targets = postdeck::list_targets(graph);
  ASSERT_TRUE(targets.has_value()) << targets.error();
  // Each page is followed directly by its Instagram account, which carries the page's token. The
  // label is @ and the username, or the page's name when there is none.
  EXPECT_EQ(listed(*targets),
            "1|Café|P1|facebook;ig1|Instagram · Café|P1|instagram;2|Dos|P2|facebook;ig2|@dos|P2|instagram;"
            "3|Tres|P3|facebook;");
  // One request has to be enough: the accounts come nested in the pages' answer.
  ASSERT_EQ(graph.calls.size(), 1u);
  EXPECT_EQ(graph.calls[0].method, "GET");
  EXPECT_EQ(graph.calls[0].path, "/me/accounts");
  // no token of its own: the client appends the user token; no limit, no paging
  EXPECT_EQ(graph.calls[0].params,
            (postdeck::Params{{"fields", "id,name,access_token,instagram_business_account{id,username}"}}));
}

TEST(PostdeckTargets, EmptyAnswersFailuresAndUndecodableAccounts) {
  struct Case {
    std::expected<nlohmann::json, std::string> answer;  // as the fake is scripted
    const char* expected;                               // listed targets, or "error: {text}"
  };
  const Case cases[] = {
      {json_of("{}"), ""},
      {json_of(R"({"data":[]})"), ""},
      {std::unexpected(std::string("token inválido, expirado o sin permisos: x")),
       "error: token inválido, expirado o sin permisos: x"},
      {json_of(R"({"data":[{"id":"1","name":"P"}]})"),
       "error: respuesta inesperada al listar cuentas de Meta: missing field `access_token`"},
  };
  for (const auto& c : cases) {
    // A new fake for each case, so that no answer or recorded call carries over.
    FakeMetaSocial graph;
    graph.answers.push_back(c.answer);
    auto targets = postdeck::list_targets(graph);
    // A failed request passes its text on unchanged, while an answer that cannot be decoded gets a
    // sentence in front of the decoder's message.
    EXPECT_EQ(targets ? listed(*targets) : "error: " + targets.error(), c.expected);
  }
}

}  // namespace postdeck_targets
