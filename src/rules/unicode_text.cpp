#include "rules/unicode_text.hpp"

namespace vantoli {

DecodedScalar decode_utf8_at(std::string_view text, std::size_t at) {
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

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const DecodedScalar d = decode_utf8_at(text, at);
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
    if (d.length == 0 || lead + d.length != end || !is_white_space(d.scalar)) {
      break;
    }
    end = lead;
  }
  return text.substr(begin, end - begin);
}

} // namespace vantoli
