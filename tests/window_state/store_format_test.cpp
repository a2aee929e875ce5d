/*
 * Checks the JSON text of the store in memory, without touching a disk. Two tables drive the
 * reader: one pairs texts with the records they must yield, the other lists texts that must be
 * refused as a whole. The writer tests compare output with exact text, and the last test feeds the
 * writer's output back to the reader. The reader tables share one sample record, held both as a
 * struct and as JSON, and small helpers wrap it in a store or swap one field's text. A new field
 * therefore has to be added to both forms and to the expected output.
 */
#include "integration/window_state/store_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_name.h"

namespace zm {
namespace {

using testing::PrintTo;

// A record with every field away from its default, so that a field the reader
// drops or swaps shows up.
GeometryRecord sample() {
  // Must hold the same values as kSampleObject below, since the reader table expects this record
  // from that text.
  return {.width = 1320, .height = 860, .x = -8, .y = 31, .prev_x = 200, .prev_y = -150,
          .maximized = true, .visible = false, .decorated = false, .fullscreen = true};
}

// The single space after each colon is needed: sample_with() searches for the quoted key, a colon
// and one space.
const char* const kSampleObject = R"({"width": 1320, "height": 860, "x": -8, "y": 31,
  "prev_x": 200, "prev_y": -150, "maximized": true, "visible": false,
  "decorated": false, "fullscreen": true})";

// The record is pasted in as raw text under the label "main", so it can be any JSON value or a
// deliberately malformed one.
std::string store_with(const std::string& record) { return "{\"main\": " + record + "}"; }

// The sample record with one field's text replaced.
std::string sample_with(const std::string& key, const std::string& value) {
  // For key "x" the search text is `"x": `; its opening quote keeps it from matching inside
  // "prev_x". The old value runs up to the next comma or closing brace, here "-8". The replacement
  // may hold more than a value: `1, "x": 2` yields the key x twice. The key must occur in the
  // sample, as a failed search is not handled.
  std::string text = kSampleObject;
  const std::string needle = "\"" + key + "\": ";
  const size_t at = text.find(needle) + needle.size();
  const size_t end = text.find_first_of(",}", at);
  return text.replace(at, end - at, value);
}

struct GoodFile {
  const char* name;
  std::string text;
  // Compared with the whole parse result, so a surplus or missing record fails the case as well.
  GeometryRecords expected;
};

class StoreReaderAccepts : public ::testing::TestWithParam<GoodFile> {};

TEST_P(StoreReaderAccepts, File) {
  auto parsed = parse_store_text(GetParam().text);
  // The assertion ends the test on a failed parse, so value() is reached only when there is one.
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed.value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoreReaderAccepts,
    ::testing::Values(
        GoodFile{"EmptyStore", "{}", {}},
        GoodFile{"WhitespaceAround", " \t\r\n{ \n }\n\n ", {}},
        GoodFile{"ObjectRecord", store_with(kSampleObject), {{"main", sample()}}},
        GoodFile{"KeysInAnyOrder",
                 store_with(R"({"fullscreen": true, "decorated": false, "visible": false,
                   "maximized": true, "prev_y": -150, "prev_x": 200, "y": 31, "x": -8,
                   "height": 860, "width": 1320})"),
                 {{"main", sample()}}},
        GoodFile{"ArrayRecord", store_with("[1320,860,-8,31,200,-150,true,false,false,true]"),
                 {{"main", sample()}}},
        GoodFile{"UnknownKeysSkipped",
                 store_with(R"({"width": 1320, "monitor": {"name": [1, {"a": null}], "x": 1.5},
                   "height": 860, "x": -8, "y": 31, "prev_x": 200, "prev_y": -150, "note": "hi",
                   "maximized": true, "visible": false, "decorated": false, "fullscreen": true,
                   "scale": 1.25, "tags": []})"),
                 {{"main", sample()}}},
        GoodFile{"UnknownKeyRepeatedIsStillSkipped",
                 store_with(R"({"extra": 1, "extra": 2, "width": 1320, "height": 860, "x": -8,
                   "y": 31, "prev_x": 200, "prev_y": -150, "maximized": true,
                   "visible": false, "decorated": false, "fullscreen": true})"),
                 {{"main", sample()}}},
        GoodFile{"LaterDuplicateLabelWins",
                 R"({"main": [1,1,1,1,1,1,false,true,true,false],
                     "other": [2,2,2,2,2,2,false,true,true,false],
                     "main": )" + std::string(kSampleObject) + "}",
                 {{"main", sample()}, {"other", {2, 2, 2, 2, 2, 2, false, true, true, false}}}},
        GoodFile{"RangeLimits",
                 store_with("[4294967295,0,-2147483648,2147483647,-2147483648,2147483647,"
                            "false,true,true,false]"),
                 {{"main", {4294967295u, 0, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, false, true,
                            true, false}}}},
        GoodFile{"EscapedAndUnicodeLabels",
                 R"({"ma\u0069n\n": [1,2,3,4,5,6,false,true,true,false],
                     "g\u0142\u00f3wne \"x\"": [0,0,0,0,0,0,false,true,true,false]})",
                 {{"main\n", {1, 2, 3, 4, 5, 6, false, true, true, false}},
                  {"g\xC5\x82\xC3\xB3wne \"x\"", GeometryRecord{}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFile {
  const char* name;
  // A std::string and not a C string, because two cases contain a NUL byte. They pass an explicit
  // length: std::string("{}\0", 3) keeps the NUL, while without the 3 the text would end at "{}",
  // a valid store.
  std::string text;
};

class StoreReaderRejects : public ::testing::TestWithParam<BadFile> {};

// Only the failure is checked, not its message. A new row should be wrong in a single way, or it
// may pass for a reason other than the one it is named after.
TEST_P(StoreReaderRejects, WholeFile) {
  auto parsed = parse_store_text(GetParam().text);
  EXPECT_FALSE(parsed.ok()) << "accepted " << GetParam().text;
}

// Range cases lie one step outside the limits: 4294967296 for width, -2147483649 for x, 2147483648
// for prev_y. Integers are judged by how they are written, so 1320.0 and 1e3 are refused although
// their values are whole. A known key given twice is an error, unlike a repeated unknown key,
// which the reader skips.
INSTANTIATE_TEST_SUITE_P(
    Table, StoreReaderRejects,
    ::testing::Values(
        // Not a store at all.
        BadFile{"EmptyFile", ""},
        BadFile{"OnlyWhitespace", " \n\t "},
        BadFile{"TopLevelArray", "[]"},
        BadFile{"TopLevelString", R"("main")"},
        BadFile{"TopLevelNull", "null"},
        BadFile{"Unterminated", R"({"main": [1,2,3,4,5,6,false,true,true,false])"},
        BadFile{"TrailingComma", R"({"main": [1,2,3,4,5,6,false,true,true,false],})"},
        BadFile{"Comment", "{/* none */}"},
        BadFile{"ByteOrderMark", "\xEF\xBB\xBF{}"},
        BadFile{"InvalidUtf8InLabel", "{\"ma\xFFin\": [1,2,3,4,5,6,false,true,true,false]}"},
        // Something after the top-level object.
        BadFile{"TrailingGarbage", "{} x"},
        BadFile{"SecondObject", "{}{}"},
        BadFile{"TrailingNul", std::string("{}\0", 3)},
        BadFile{"GarbageAfterNul", std::string("{}\0 x", 5)},
        // A record of the wrong shape.
        BadFile{"RecordIsNumber", store_with("5")},
        BadFile{"RecordIsNull", store_with("null")},
        BadFile{"RecordIsString", store_with(R"("x")")},
        BadFile{"RecordLacksKey",
                store_with(R"({"width": 1, "height": 2, "x": 3, "y": 4, "prev_x": 5, "prev_y": 6,
                  "maximized": false, "visible": true, "decorated": true})")},
        BadFile{"KeyGivenTwice", store_with(sample_with("x", "1, \"x\": 2"))},
        BadFile{"NestedObjectInField", store_with(sample_with("width", "{}"))},
        BadFile{"NestedArrayInField", store_with(sample_with("visible", "[true]"))},
        BadFile{"ArrayOfNine", store_with("[1,2,3,4,5,6,false,true,true]")},
        BadFile{"ArrayOfEleven", store_with("[1,2,3,4,5,6,false,true,true,false,0]")},
        BadFile{"ArrayWithNestedValue", store_with("[1,2,3,4,5,6,false,true,true,[false]]")},
        BadFile{"ArrayWithTypesSwapped", store_with("[true,2,3,4,5,6,1,true,true,false]")},
        BadFile{"EmptyArray", store_with("[]")},
        // Numbers that are not integers of the field's range.
        BadFile{"FractionalWidth", store_with(sample_with("width", "1320.5"))},
        BadFile{"WholeNumberWithFraction", store_with(sample_with("width", "1320.0"))},
        BadFile{"Exponent", store_with(sample_with("height", "1e3"))},
        BadFile{"NegativeHeight", store_with(sample_with("height", "-1"))},
        BadFile{"WidthAboveRange", store_with(sample_with("width", "4294967296"))},
        BadFile{"XBelowRange", store_with(sample_with("x", "-2147483649"))},
        BadFile{"PrevYAboveRange", store_with(sample_with("prev_y", "2147483648"))},
        BadFile{"BeyondSixtyFourBits", store_with(sample_with("y", "99999999999999999999"))},
        BadFile{"FractionInArray", store_with("[1,2,3.5,4,5,6,false,true,true,false]")},
        // Wrong types.
        BadFile{"StringForNumber", store_with(sample_with("width", R"("1320")"))},
        BadFile{"NullForNumber", store_with(sample_with("prev_x", "null"))},
        BadFile{"BooleanForNumber", store_with(sample_with("y", "true"))},
        BadFile{"NumberForBoolean", store_with(sample_with("maximized", "1"))},
        BadFile{"NullForBoolean", store_with(sample_with("visible", "null"))},
        BadFile{"StringForBoolean", store_with(sample_with("fullscreen", R"("true")"))},
        // One bad record spoils the good ones beside it.
        BadFile{"OneBadRecordAmongGood",
                R"({"a": [1,2,3,4,5,6,false,true,true,false], "b": [1,2,3,4,5,6,false,true,true,"no"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreWriter, EmptyStoreIsBraces) { EXPECT_EQ(format_store_text({}), "{}"); }

TEST(StoreWriter, OneRecordByteForByte) {
  // The x value is the lowest 32-bit integer, which must come out in full with its sign. The
  // expected text also fixes the field order, the two-space indent and the absence of a newline
  // after the last brace.
  const GeometryRecords records{
      {"main", {.width = 1320, .height = 860, .x = -2147483648, .y = -31, .prev_x = 0, .prev_y = 7,
                .maximized = true, .visible = false, .decorated = true, .fullscreen = false}}};
  EXPECT_EQ(format_store_text(records),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1320,\n"
            "    \"height\": 860,\n"
            "    \"x\": -2147483648,\n"
            "    \"y\": -31,\n"
            "    \"prev_x\": 0,\n"
            "    \"prev_y\": 7,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
}

TEST(StoreWriter, TwoRecordsSeparatedByComma) {
  // Width 4294967295 shows that the sizes are printed as unsigned; taken as a signed 32-bit number
  // it would read -1. The default record of "b" prints visible and decorated as true and
  // everything else as zero or false.
  const GeometryRecords records{{"a", {4294967295u, 1, 2, 3, 4, 5, false, true, true, true}},
                                {"b", GeometryRecord{}}};
  const std::string text = format_store_text(records);
  const std::string a =
      "  \"a\": {\n"
      "    \"width\": 4294967295,\n"
      "    \"height\": 1,\n"
      "    \"x\": 2,\n"
      "    \"y\": 3,\n"
      "    \"prev_x\": 4,\n"
      "    \"prev_y\": 5,\n"
      "    \"maximized\": false,\n"
      "    \"visible\": true,\n"
      "    \"decorated\": true,\n"
      "    \"fullscreen\": true\n"
      "  }";
  const std::string b =
      "  \"b\": {\n"
      "    \"width\": 0,\n"
      "    \"height\": 0,\n"
      "    \"x\": 0,\n"
      "    \"y\": 0,\n"
      "    \"prev_x\": 0,\n"
      "    \"prev_y\": 0,\n"
      "    \"maximized\": false,\n"
      "    \"visible\": true,\n"
      "    \"decorated\": true,\n"
      "    \"fullscreen\": false\n"
      "  }";
  // The record order is not part of the format; either order must be exact.
  EXPECT_TRUE(text == "{\n" + a + ",\n" + b + "\n}" || text == "{\n" + b + ",\n" + a + "\n}") << text;
  // One newline follows the opening brace. Each record adds 12: its label line, ten fields and its
  // closing brace. That makes 25, with none after the final brace.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * 12);
}

TEST(StoreWriter, LabelUsesJsonEscaping) {
  // The label mixes characters that need escaping (quote, backslash, newline, tab, control
  // character 1) with a slash and a two-byte UTF-8 letter, which must pass through unchanged.
  const std::string text = format_store_text({{"q\"b\\n\n\t\x01/\xC3\xA9", GeometryRecord{}}});
  // The text starts with a brace and a newline, so searching from index 2 finds the end of the
  // label's line. This works only because the newline within the label is escaped; a raw one would
  // cut the line short and fail the comparison.
  EXPECT_EQ(text.substr(0, text.find('\n', 2) + 1), "{\n  \"q\\\"b\\\\n\\n\\t\\u0001/\xC3\xA9\": {\n");
}

TEST(StoreWriter, InvalidUtf8LabelDoesNotThrow) {
  std::string text;
  // The byte 0xFF never occurs in UTF-8. `text` is declared outside the macro because the check
  // below still needs it.
  EXPECT_NO_THROW(text = format_store_text({{"bad\xFF", GeometryRecord{}}}));
  // The reader refuses invalid UTF-8 in a label, so this also shows that the writer did not copy
  // the raw byte. What the label turns into is left open.
  EXPECT_TRUE(parse_store_text(text).ok()) << text;
}

TEST(StoreFormat, RoundTripKeepsEveryRecord) {
  // Covers an empty label, both ends of the integer ranges and a label with quotes, a newline and
  // a three-byte character.
  const GeometryRecords records{
      {"main", sample()},
      {"", GeometryRecord{}},
      {"extremes", {4294967295u, 4294967295u, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, true, true,
                    false, false}},
      {"odd \"label\"\n\xE2\x9C\x93", {1, 2, -3, -4, 5, 6, false, false, true, true}},
  };
  // A mistake made alike by writer and reader would cancel out here; the exact-text tests and the
  // reader tables above are what catch it.
  auto parsed = parse_store_text(format_store_text(records));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed.value(), records);
}

}  // namespace
}  // namespace zm
