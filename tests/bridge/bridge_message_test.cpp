#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/bridge/bridge_message.h"
#include "shell/bridge/command.h"

namespace zm {
namespace {

std::string nested(size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(InvocationHead, ReadsTheIdAndNameFromTheFrontAndStopsThere) {
  struct Case {
    const char* name;
    std::string message;
    Json id;
    std::optional<std::string> command;
    std::string command_text;
    bool malformed = false;
  };
  // What follows the head is never read: here it is not even JSON.
  const std::string junk = ",\"args\":" + std::string(1000, '{');
  const Case cases[] = {
      {"page script's order", R"({"id":7,"cmd":"plugin:app|version","args":{}})", 7, "plugin:app|version",
       "plugin:app|version"},
      {"arguments never read", R"({"id":7,"cmd":"plugin:window|title")" + junk, 7, "plugin:window|title",
       "plugin:window|title"},
      {"name first", R"({"cmd":"x","id":3})", 3, "x", "x"},
      {"number as name", R"({"id":1,"cmd":42,"args":{}})", 1, std::nullopt, "42"},
      {"null as name", R"({"id":1,"cmd":null})", 1, std::nullopt, "null"},
      {"no name", R"({"id":1,"args":{}})", 1, std::nullopt, "null"},
      {"object as name", R"({"id":2,"cmd":{"a":[1,{"b":2}]},"args":{}})", 2, std::nullopt, "{…}"},
      {"array as name", R"({"id":2,"cmd":[1,[2]]})", 2, std::nullopt, "[…]"},
      {"arguments before the head", R"({"args":{},"id":4,"cmd":"x"})", nullptr, std::nullopt, "null"},
      {"negative id", R"({"id":-1,"cmd":"x"})", nullptr, "x", "x"},
      {"string id", R"({"id":"5","cmd":"x"})", nullptr, "x", "x"},
      {"fractional id", R"({"id":1.5,"cmd":"x"})", nullptr, "x", "x"},
      {"object id", R"({"id":{"n":1},"cmd":"x"})", nullptr, "x", "x"},
      {"cut after the id", R"({"id":9,"cm)", 9, std::nullopt, "null"},
      {"array message", R"([1,2])", nullptr, std::nullopt, "null", true},
      {"string message", R"("x")", nullptr, std::nullopt, "null", true},
      {"empty", "", nullptr, std::nullopt, "null", true},
      {"not JSON", "hello", nullptr, std::nullopt, "null", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InvocationHead head = read_invocation_head(c.message);
    EXPECT_EQ(head.id, c.id);
    EXPECT_EQ(head.command, c.command);
    EXPECT_EQ(head.command_text, c.command_text);
    EXPECT_EQ(head.malformed.has_value(), c.malformed);
  }
}

TEST(BoundedJson, ParsesUpToTheDepthBoundAndRefusesDeeper) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // a fragment of the error, or null when it parses
  };
  const Case cases[] = {
      {"scalar", "5", nullptr},
      {"at the bound", nested(kMaxJsonDepth), nullptr},
      {"objects at the bound", std::string(kMaxJsonDepth - 1, '[') + "{\"a\":1}" + std::string(kMaxJsonDepth - 1, ']'),
       nullptr},
      {"one over", nested(kMaxJsonDepth + 1), "JSON nested deeper than 128 levels"},
      {"far over", nested(100000), "JSON nested deeper than 128 levels"},
      {"deep but unterminated", std::string(100000, '['), "JSON nested deeper than 128 levels"},
      {"malformed", "{\"a\":", "malformed JSON"},
      {"trailing text", "{} x", "malformed JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_bounded_json(c.text);
    if (!c.error) {
      ASSERT_TRUE(parsed.ok()) << parsed.error().message;
      EXPECT_EQ(parsed.value(), Json::parse(c.text));
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_NE(parsed.error().message.find(c.error), std::string::npos) << parsed.error().message;
    }
  }
}

// Builds a value nested `depth` arrays deep without recursion; the library
// takes such values apart without recursion too.
Json deep_value(size_t depth) {
  Json value = 1;
  for (size_t i = 0; i < depth; ++i) value = Json::array({std::move(value)});
  return value;
}

TEST(BoundedJson, MeasuresAndWritesOnlyWhatFitsTheBound) {
  struct Case {
    const char* name;
    Json value;
    size_t depth;
  };
  const Case cases[] = {
      {"scalar", Json("s"), 0},
      {"empty object", Json::object(), 1},
      {"flat", Json{{"a", 1}, {"b", "c"}}, 1},
      {"mixed", Json{{"a", Json::array({Json{{"b", Json::array()}}})}}, 4},
      {"at the bound", deep_value(kMaxJsonDepth), size_t(kMaxJsonDepth)},
      {"one over", deep_value(kMaxJsonDepth + 1), size_t(kMaxJsonDepth) + 1},
      // Deep enough to overflow the stack of a recursive writer.
      {"far over", deep_value(100000), 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(json_depth(c.value), c.depth);
    auto written = dump_bounded_json(c.value);
    if (c.depth <= size_t(kMaxJsonDepth)) {
      ASSERT_TRUE(written.ok()) << written.error().message;
      EXPECT_EQ(Json::parse(written.value()), c.value);
    } else {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error().message, too_deep_message());
    }
  }
}

TEST(BoundedJson, WritesInvalidUtf8AsReplacementCharacters) {
  auto written = dump_bounded_json(Json(std::string("a\xff" "b")));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value(), "\"a\xef\xbf\xbd" "b\"");
}

}  // namespace
}  // namespace zm
