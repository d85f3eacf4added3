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
// Unicode's UTF-8 table.
DecodedScalar decode_utf8_at(std::string_view text, std::size_t at);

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
