#pragma once

// The scalar pieces of the compact JSON writers (records/json_writer.cpp): strings, numbers and
// flags, each written through a plain pointer into room asked for ahead. Not part of the
// records' interface: only the writers use it.

#include <array>
#include <charconv>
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

// A text the core checked on its way in (well-formed UTF-8): copied with its escapes.
char* put_checked_text(char* p, std::string_view text);

// A text from outside (a file path, a message): each ill-formed UTF-8 sequence is written as
// U+FFFD.
char* put_mended_text(char* p, std::string_view text);

// Shortest decimal that reads back to the same double, with ".0" for whole numbers; null when
// not finite.
char* put_double(char* p, double value);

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
