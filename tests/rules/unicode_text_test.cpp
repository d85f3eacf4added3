/*
 * Tests the UTF-8 helpers: validity checking, counting scalar values, and trimming Unicode
 * White_Space at both ends of a string. The trim cases show that only complete white-space
 * sequences are removed. Ill-formed bytes at an edge stay in place, so a later is_valid_utf8 call
 * can still reject the text.
 */
#include "rules/unicode_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoli {
namespace {

TEST(Utf8, WellFormedAndIllFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The invalid rows cover the rules of well-formed UTF-8: a missing continuation byte, overlong
  // forms of values that fit in fewer bytes, the encoded surrogate range, values above the Unicode
  // maximum, a continuation byte with no lead, and a byte that never starts a sequence.
  const std::vector<Case> cases = {
      {"", true},
      {"abc", true},
      {"\xC3\xA9t\xC3\xA9", true}, // été
      {"\xF0\x9F\x98\x80", true},  // emoji
      {"\xEF\xBF\xBF", true},      // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\xC3", false},             // truncated
      {"\xC0\xAF", false},         // overlong
      {"\xE0\x80\xAF", false},     // overlong
      {"\xED\xA0\x80", false},     // surrogate
      {"\xF4\x90\x80\x80", false}, // above U+10FFFF
      {"\x80", false},             // lone continuation
      {"a\xFF", false},
  };
  for (const Case& c : cases) {
    // On failure the raw bytes are streamed unescaped.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
  }
}

TEST(Utf8, CountsScalarValuesNotBytes) {
  EXPECT_EQ(count_scalars(""), 0u);
  EXPECT_EQ(count_scalars("abc"), 3u);
  EXPECT_EQ(count_scalars("\xC3\xA9t\xC3\xA9"), 3u);
  // The four-byte emoji counts as one scalar, so with the trailing x the total is 2, not 5.
  EXPECT_EQ(count_scalars("\xF0\x9F\x98\x80x"), 2u);
}

TEST(Trim, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  // Mixes ASCII controls and space with two- and three-byte White_Space characters. Each one is
  // placed at both ends and between a and b, and only the interior copy must survive.
  const std::vector<std::string> spaces = {"\t",           "\n",           "\v",
                                           "\f",           "\r",           " ",
                                           "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80",
                                           "\xE2\x80\x80", "\xE2\x80\x8A", "\xE2\x80\xA8",
                                           "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
                                           "\xE3\x80\x80"};
  for (const std::string& s : spaces) {
    EXPECT_EQ(trim_white_space(s + "a" + s + "b" + s), "a" + s + "b") << s;
  }
}

TEST(Trim, KeepsWhatIsNotWhiteSpace) {
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
  // Zero-width space and the byte-order mark are not White_Space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "a"),
            "\xE2\x80\x8B"
            "a");
  EXPECT_EQ(trim_white_space("\xEF\xBB\xBF"
                             "a"),
            "\xEF\xBB\xBF"
            "a");
  // Ill-formed bytes at an end stay for the validity check.
  EXPECT_EQ(trim_white_space(" a\xC2 "), "a\xC2");
  // A lone continuation byte after a space is kept even though it equals the final byte of
  // no-break space. Matching therefore works on whole sequences, never on trailing bytes.
  EXPECT_EQ(trim_white_space(" \xA0"), "\xA0");
}

} // namespace
} // namespace vantoli
