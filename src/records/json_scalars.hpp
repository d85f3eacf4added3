#pragma once

// The scalar pieces of the compact JSON writers (records/json_writer.cpp): strings, numbers and
// flags, each written through a plain pointer into room asked for ahead. Not part of the
// records' interface: only the writers use it. All inline, so that they are compiled into the
// writers that call them, as one file.

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli::json_scalars {

// Most bytes a string can take: each byte escaped as \u00XX, and the quotes.
constexpr std::size_t string_bound(std::size_t size) {
  return 6 * size + 2;
}
constexpr std::size_t kIntBound = 20;    // -9223372036854775808
constexpr std::size_t kDoubleBound = 32; // -1.2345678901234567e-308 and the like
constexpr std::size_t kNullBound = 4;
constexpr std::size_t kFlagBound = 5;
constexpr std::size_t kStatusBound = 13; // "in_progress"

template <class Put> void append(std::string& out, std::size_t bound, Put put) {
  const std::size_t size = out.size();
  out.resize_and_overwrite(size + bound, [&](char* data, std::size_t) {
    return static_cast<std::size_t>(put(data + size) - data);
  });
}

// Literal keys and punctuation: a copy of known length, no scan.
template <std::size_t N> char* put(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

template <std::size_t N> char* put(char* p, const std::array<char, N>& text) {
  std::memcpy(p, text.data(), N);
  return p + N;
}

inline char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

inline char* put_int(char* p, std::int64_t value) {
  return std::to_chars(p, p + kIntBound, value).ptr;
}

inline char* put_bool(char* p, bool value) {
  return value ? put(p, "true") : put(p, "false");
}

// The escape letter of each byte, 0 when it is written as it is.
inline constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) {
    table[c] = 'u';
  }
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}();

// One byte of a string, as it stands or as its escape.
inline char* put_byte(char* p, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  const char escape = kEscapes[c];
  if (escape == 0) {
    *p++ = static_cast<char>(c);
  } else if (escape == 'u') {
    p = put(p, "\\u00");
    *p++ = hex[c >> 4];
    *p++ = hex[c & 0xF];
  } else {
    *p++ = '\\';
    *p++ = escape;
  }
  return p;
}

// Whether one of eight bytes is below 0x20, a quotation mark or a backslash.
inline bool needs_escape(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return (((bytes - 0x20 * ones) & ~bytes & high) | has_zero(bytes ^ ('"' * ones)) |
          has_zero(bytes ^ ('\\' * ones))) != 0;
}

// A text the core checked on its way in (well-formed UTF-8): copied with its escapes.
inline char* put_checked_text(char* p, std::string_view text) {
  *p++ = '"';
  const char* s = text.data();
  const char* const end = s + text.size();
  while (s < end) {
    // Most texts have nothing to escape: eight bytes at a time while that holds, the last
    // eight overlapping those already copied.
    while (end - s >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, s, 8);
      if (needs_escape(bytes)) {
        break;
      }
      std::memcpy(p, s, 8);
      p += 8;
      s += 8;
      if (s < end && end - s < 8) {
        const auto back = 8 - (end - s);
        std::memcpy(&bytes, end - 8, 8);
        if (!needs_escape(bytes)) {
          std::memcpy(p - back, end - 8, 8);
          p += end - s;
          s = end;
        }
      }
    }
    for (const char* stop = end - s > 8 ? s + 8 : end; s < stop; ++s) {
      p = put_byte(p, static_cast<unsigned char>(*s));
    }
  }
  *p++ = '"';
  return p;
}

// A high bit on each of eight bytes that is below 0x20, a quotation mark, a backslash or not
// ASCII. The lowest byte marked is always one of those; bytes above it may be marked by
// mistake, which only sends them down the slower path.
inline std::uint64_t attention(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return ((bytes - 0x20 * ones) & ~bytes & high) | has_zero(bytes ^ ('"' * ones)) |
         has_zero(bytes ^ ('\\' * ones)) | (bytes & high);
}

// The position of the first marked byte of a chunk read from memory.
inline std::size_t first_marked(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

// The length of the well-formed UTF-8 sequence at `s`, or 0 with `bad` set to the bytes that
// stand for one U+FFFD: the lead byte and the continuation bytes that fit it, as a JSON
// reader's replacement counts them.
inline std::size_t utf8_length(const unsigned char* s, const unsigned char* end, std::size_t& bad) {
  const unsigned char lead = s[0];
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (s + i >= end || s[i] < low || s[i] > high) {
      bad = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

// The character at `s` that the fast path stopped at: escaped, copied when it is well-formed
// UTF-8, or U+FFFD for the bytes that are not.
inline char* put_marked(char* p, const unsigned char*& s, const unsigned char* end) {
  const unsigned char c = *s;
  if (c >= 0x80) {
    std::size_t bad = 0;
    if (const std::size_t length = utf8_length(s, end, bad); length > 0) {
      p[0] = static_cast<char>(s[0]);
      p[1] = static_cast<char>(s[1]);
      if (length > 2) {
        p[2] = static_cast<char>(s[2]);
      }
      if (length > 3) {
        p[3] = static_cast<char>(s[3]);
      }
      s += length;
      return p + length;
    }
    s += bad;
    return put(p, "\xEF\xBF\xBD");
  }
  ++s;
  return put_byte(p, c);
}

// A text from outside (a file path, a message): a byte that is not UTF-8 would make the whole
// JSON text unreadable, so each ill-formed sequence is written as U+FFFD, as JSON readers
// replace them (the lead byte with the continuation bytes that fit it).
inline char* put_mended_text(char* p, std::string_view text) {
  *p++ = '"';
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = s + text.size();
  // Eight bytes at a time while they are plain ASCII, then the bytes before the first that
  // needs a look. A string has room for six bytes per byte, so a whole chunk can be copied
  // even when only its start is kept.
  bool copied_chunk = false;
  while (end - s >= 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, s, 8);
    std::memcpy(p, s, 8);
    const std::uint64_t mask = attention(bytes);
    copied_chunk = mask == 0;
    if (copied_chunk) {
      p += 8;
      s += 8;
      continue;
    }
    const std::size_t plain = first_marked(mask);
    p += plain;
    s += plain;
    p = put_marked(p, s, end);
  }
  if (s == end) {
    return put(p, "\"");
  }
  // The last bytes: after a chunk copied as it is, the last eight bytes of the text, which
  // overlap those already copied, when they are plain too.
  if (copied_chunk) {
    std::uint64_t bytes;
    std::memcpy(&bytes, end - 8, 8);
    if (attention(bytes) == 0) {
      const auto left = end - s;
      std::memcpy(p - (8 - left), end - 8, 8);
      return put(p + left, "\"");
    }
  }
  while (s < end) {
    const unsigned char c = *s;
    if (c < 0x80 && kEscapes[c] == 0) {
      *p++ = static_cast<char>(c);
      ++s;
    } else {
      p = put_marked(p, s, end);
    }
  }
  return put(p, "\"");
}

// Shortest decimal that reads back to the same double, with ".0" for whole numbers; null when
// not finite.
inline char* put_double(char* p, double value) {
  if (!std::isfinite(value)) {
    return put(p, "null");
  }
  // Plain decimals in the everyday range, exponent form outside it ("1e16", "1e-7"), as
  // short as reads back to the same double either way.
  const double magnitude = std::fabs(value);
  char buffer[64];
  if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    p = put(p, text);
    return text.find('.') == std::string_view::npos ? put(p, ".0") : p;
  }
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  // "1.5e+07" becomes "1.5e7", "1e-07" becomes "1e-7".
  const std::size_t e = text.find('e');
  p = put(p, text.substr(0, e + 1));
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') {
    *p++ = '-';
  }
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') {
    exponent.remove_prefix(1);
  }
  return put(p, exponent);
}

template <class Item, class Put>
char* put_array(char* p, const std::vector<Item>& items, Put put_item) {
  *p++ = '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      *p++ = ',';
    }
    p = put_item(p, items[i]);
  }
  *p++ = ']';
  return p;
}

} // namespace vantoli::json_scalars
