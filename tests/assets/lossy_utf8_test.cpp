#include "assets/lossy_utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zm {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Case {
  const char* name;
  std::string input;
  std::string output;

  friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class ValidUtf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, ReplacesEachMaximalBadSubsequence) {
  EXPECT_EQ(to_valid_utf8(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ValidUtf8,
    testing::Values(Utf8Case{"Empty", "", ""},
                    Utf8Case{"Ascii", "index.html", "index.html"},
                    Utf8Case{"TwoByte", "caf\xC3\xA9", "caf\xC3\xA9"},
                    Utf8Case{"ThreeByteEllipsis", "Connecting\xE2\x80\xA6", "Connecting\xE2\x80\xA6"},
                    Utf8Case{"FourByte", "\xF0\x9F\x90\xA2", "\xF0\x9F\x90\xA2"},
                    Utf8Case{"HighestScalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                    Utf8Case{"NulKept", std::string("a\0b", 3), std::string("a\0b", 3)},
                    Utf8Case{"LoneContinuation", "a\x80z", "a" + R + "z"},
                    Utf8Case{"InvalidLeadByte", "\xFF", R},
                    Utf8Case{"TruncatedAtEnd", "\xE2\x82", R},
                    Utf8Case{"TruncatedBeforeAscii", "\xE2\x82" "A", R + "A"},
                    Utf8Case{"TruncatedBeforeNewLead", "\xE2\xC3\xA9", R + "\xC3\xA9"},
                    Utf8Case{"TruncatedFourByte", "\xF0\x9F\x90", R},
                    Utf8Case{"OverlongTwoByte", "\xC0\x80", R + R},
                    Utf8Case{"OverlongThreeByte", "\xE0\x80\xAF", R + R + R},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", R + R + R},
                    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", R + R + R + R},
                    Utf8Case{"Latin1", "caf\xE9", "caf" + R}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
