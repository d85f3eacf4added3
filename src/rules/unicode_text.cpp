/*
 * Reads UTF-8 through decode_utf8_at: validity walks the text one scalar at a time, and trimming
 * decodes forward from the start and backward from the end. Only scalar counting reads raw bytes.
 */
#include "rules/unicode_text.hpp"

namespace vantoli {

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const DecodedScalar d = decode_utf8_at(text, at);
    // Stops at the first ill-formed sequence; empty text counts as valid.
    if (d.length == 0) {
      return false;
    }
    at += d.length;
  }
  return true;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Counts each byte that is not a continuation byte (10xxxxxx), which equals the scalar count
    // only for well-formed text.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

bool is_white_space(char32_t c) {
  switch (c) {
  case 0x0009:
  case 0x000A:
  case 0x000B:
  case 0x000C:
  case 0x000D:
  case 0x0020:
  case 0x0085:
  case 0x00A0:
  case 0x1680:
  case 0x2028:
  case 0x2029:
  case 0x202F:
  case 0x205F:
  case 0x3000:
    return true;
  default:
    return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedScalar d = decode_utf8_at(text, begin);
    if (d.length == 0 || !is_white_space(d.scalar)) {
      break;
    }
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over at most three continuation bytes to the lead byte of the last scalar.
    std::size_t lead = end - 1;
    while (lead > begin && end - lead < 4 &&
           (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
      --lead;
    }
    const DecodedScalar d = decode_utf8_at(text, lead);
    // Stops unless the bytes from lead decode to exactly the tail, so an ill-formed or truncated
    // ending stays in place.
    if (d.length == 0 || lead + d.length != end || !is_white_space(d.scalar)) {
      break;
    }
    end = lead;
  }
  return text.substr(begin, end - begin);
}

} // namespace vantoli
