// The strict JSON form of a MemoryEvent: accepted shapes and every kind of fault.
#include <gtest/gtest.h>

#include "db/memory_event_json.h"

namespace {

TEST(MemoryEventJson, AcceptsRequiredFieldsAndIgnoresUnknownKeys) {
  auto minimal = db::parse_memory_event_json(R"({"projectId":"p","type":"t","title":"ti","content":"c"})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error();
  EXPECT_EQ(minimal->project_id, "p");
  EXPECT_EQ(minimal->type, "t");
  EXPECT_EQ(minimal->title, "ti");
  EXPECT_EQ(minimal->content, "c");
  EXPECT_TRUE(minimal->tags.empty());
  EXPECT_EQ(minimal->source, std::nullopt);
  EXPECT_EQ(minimal->confidence, std::nullopt);

  auto full = db::parse_memory_event_json(
      "\n {\"extra\": {\"x\": [1, {\"y\": \"}\\\"]\"}]}, \"projectId\": \" /a/b \", \"type\": \"\",\n"
      "  \"\\u0074itle\": \"caf\\u00e9\", \"content\": \"line\\nbreak\", \"tags\": [\"a\", \"b c\"],\n"
      "  \"source\": \"hook\", \"confidence\": 0.4, \"extra2\": null, \"extra2\": 3 }\n");
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->project_id, " /a/b ");
  EXPECT_EQ(full->type, "");
  EXPECT_EQ(full->title, "café");
  EXPECT_EQ(full->content, "line\nbreak");
  EXPECT_EQ(full->tags, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(full->source, std::optional<std::string>("hook"));
  EXPECT_EQ(full->confidence, std::optional<double>(0.4));

  auto nulls = db::parse_memory_event_json(
      R"({"projectId":"p","type":"t","title":"ti","content":"c","source":null,"confidence":null,"tags":[]})");
  ASSERT_TRUE(nulls.has_value()) << nulls.error();
  EXPECT_EQ(nulls->source, std::nullopt);
  EXPECT_EQ(nulls->confidence, std::nullopt);

  auto integer =
      db::parse_memory_event_json(R"({"projectId":"p","type":"t","title":"ti","content":"c","confidence":1})");
  ASSERT_TRUE(integer.has_value()) << integer.error();
  EXPECT_EQ(integer->confidence, std::optional<double>(1.0));
}

TEST(MemoryEventJson, FaultsNameTheFieldOrTypeAndWhere) {
  struct Case {
    const char* input;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "missing field `projectId` at line 1 column 2"},
      {R"({"projectId":"p","type":"t","content":"c"})", "missing field `title` at line 1 column 42"},
      {"{\n  \"projectId\": \"p\",\n  \"type\": \"t\"\n}", "missing field `title` at line 4 column 1"},
      {R"({"projectId":"p","tags":[],"tags":["x"],"type":"t","title":"ti","content":"c"})",
       "duplicate field `tags` at line 1 column 33"},
      {R"({"type" :"a","type" :"b"})", "duplicate field `type` at line 1 column 20"},
      {R"({"projectId":"p","tags":null,"type":"t","title":"ti","content":"c"})",
       "invalid type: null, expected a sequence at line 1 column 28"},
      {R"({"projectId":"p","title":5})", "invalid type: integer `5`, expected a string at line 1 column 26"},
      {R"({"projectId":"p","title":["x"]})", "invalid type: sequence, expected a string at line 1 column 25"},
      {R"({"tags":["a",3]})", "invalid type: integer `3`, expected a string at line 1 column 14"},
      {R"({"tags":"a"})", "invalid type: string \"a\", expected a sequence at line 1 column 11"},
      {R"({"confidence":"0.4"})", "invalid type: string \"0.4\", expected f64 at line 1 column 19"},
      {R"({"source":true})", "invalid type: boolean `true`, expected a string at line 1 column 14"},
      {R"({"type":-2.5})", "invalid type: floating point `-2.5`, expected a string at line 1 column 12"},
      {R"({"type":1e3})", "invalid type: floating point `1000.0`, expected a string at line 1 column 11"},
      {R"({"type":-7})", "invalid type: integer `-7`, expected a string at line 1 column 10"},
      {R"({"type":{"a":1}})", "invalid type: map, expected a string at line 1 column 8"},
      {"[1]", "invalid type: sequence, expected struct MemoryEvent at line 1 column 0"},
      {R"("x")", "invalid type: string \"x\", expected struct MemoryEvent at line 1 column 3"},
      {"null", "invalid type: null, expected struct MemoryEvent at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"not json", "expected ident at line 1 column 2"},
      {R"({"projectId":)", "EOF while parsing a value at line 1 column 13"},
      {R"({"projectId":"p"} {})", "trailing characters at line 1 column 19"},
  };
  for (const auto& c : cases) {
    auto parsed = db::parse_memory_event_json(c.input);
    ASSERT_FALSE(parsed.has_value()) << c.input;
    EXPECT_EQ(parsed.error(), c.error) << c.input;
  }
}

}  // namespace
