#pragma once

// How the system reads UTF-8 text: well-formedness, length in characters and Unicode
// White_Space. The store checks task texts with it and the desktop side tells a blank title
// with it, so a limit or a blank means the same thing everywhere.

#include <cstddef>
#include <string_view>

namespace vantoli {

struct DecodedScalar {
  char32_t scalar = 0;
  std::size_t length = 0; // 0: ill-formed sequence
};

// Decodes the scalar starting at `at`, following the well-formed byte sequences of
// Unicode's UTF-8 table. Inline: the checks of every stored text call it once per character.
inline DecodedScalar decode_utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t left = text.size() - at;
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    return {b0, 1};
  }
  std::size_t length = 0;
  char32_t scalar = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    scalar = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    scalar = b0 & 0x0F;
    if (b0 == 0xE0) {
      low = 0xA0; // overlong
    } else if (b0 == 0xED) {
      high = 0x9F; // surrogates
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    scalar = b0 & 0x07;
    if (b0 == 0xF0) {
      low = 0x90; // overlong
    } else if (b0 == 0xF4) {
      high = 0x8F; // above U+10FFFF
    }
  } else {
    return {};
  }
  if (left < length) {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(at + i);
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    if (b < lo || b > hi) {
      return {};
    }
    scalar = (scalar << 6) | (b & 0x3F);
  }
  return {scalar, length};
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Number of scalar values of well-formed UTF-8 text.
std::size_t count_scalars(std::string_view text);

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without its leading and trailing White_Space. Ill-formed bytes are never
// trimmed, so they stay for the validity check to refuse.
std::string_view trim_white_space(std::string_view text);

} // namespace vantoli
