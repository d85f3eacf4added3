#include "records/json_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "records/fields.hpp"

namespace vantoli {
namespace {

using records::Absent;
using records::field_at;
using records::field_count;
using records::Kind;
using records::Table;

// The writers put their text straight into room made ahead in `out`: each record first asks
// for the most bytes it can take, then writes through a plain pointer and gives back what it
// did not use. Appending piece by piece to the string cost more than the text itself. Both
// the room and the text follow the record's table (records/fields.hpp), field by field, so
// that they cannot drift apart.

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

char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* put_int(char* p, std::int64_t value) {
  return std::to_chars(p, p + kIntBound, value).ptr;
}

char* put_bool(char* p, bool value) {
  return value ? put(p, "true") : put(p, "false");
}

// The escape letter of each byte, 0 when it is written as it is.
constexpr std::array<char, 256> kEscapes = [] {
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
bool needs_escape(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return (((bytes - 0x20 * ones) & ~bytes & high) | has_zero(bytes ^ ('"' * ones)) |
          has_zero(bytes ^ ('\\' * ones))) != 0;
}

// A text the core checked on its way in (well-formed UTF-8): copied with its escapes.
char* put_checked_text(char* p, std::string_view text) {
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
std::uint64_t attention(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return ((bytes - 0x20 * ones) & ~bytes & high) | has_zero(bytes ^ ('"' * ones)) |
         has_zero(bytes ^ ('\\' * ones)) | (bytes & high);
}

// The position of the first marked byte of a chunk read from memory.
std::size_t first_marked(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

// The length of the well-formed UTF-8 sequence at `s`, or 0 with `bad` set to the bytes that
// stand for one U+FFFD: the lead byte and the continuation bytes that fit it, as a JSON
// reader's replacement counts them.
std::size_t utf8_length(const unsigned char* s, const unsigned char* end, std::size_t& bad) {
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
char* put_marked(char* p, const unsigned char*& s, const unsigned char* end) {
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
char* put_mended_text(char* p, std::string_view text) {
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

char* put_double(char* p, double value) {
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

// --- Records, by their tables ------------------------------------------------------------

// What a field is written with: `{"key":` for the first, `,"key":` for the others.
template <class R, std::size_t I>
constexpr auto key_prefix = [] {
  constexpr std::string_view key = field_at<R, I>.key;
  std::array<char, key.size() + 4> text{};
  text[0] = I == 0 ? '{' : ',';
  text[1] = '"';
  for (std::size_t i = 0; i < key.size(); ++i) {
    text[2 + i] = key[i];
  }
  text[key.size() + 2] = '"';
  text[key.size() + 3] = ':';
  return text;
}();

// The room a value asks for, and (when asked) the size its text likely has, each text byte
// counted once: the first makes the writing safe, the second spares regrowths of a large
// answer.
struct Room {
  std::size_t bound = 0;
  std::size_t likely = 0;
  Room& operator+=(Room other) {
    bound += other.bound;
    likely += other.likely;
    return *this;
  }
};

constexpr Room fixed_room(std::size_t size) {
  return {size, size};
}

template <bool likely> Room text_room(const std::string& text) {
  return {string_bound(text.size()), likely ? text.size() + 2 : 0};
}

template <bool likely, class R> Room record_room(const R& record);

template <bool likely, Kind kind, class V> Room value_room(const V& value) {
  if constexpr (kind == Kind::text || kind == Kind::path) {
    return text_room<likely>(value);
  } else if constexpr (kind == Kind::integer) {
    return fixed_room(kIntBound);
  } else if constexpr (kind == Kind::number) {
    return fixed_room(kDoubleBound);
  } else if constexpr (kind == Kind::flag) {
    return fixed_room(kFlagBound);
  } else if constexpr (kind == Kind::status) {
    return fixed_room(kStatusBound);
  } else if constexpr (kind == Kind::integers) {
    return fixed_room(2 + value.size() * (kIntBound + 1));
  } else if constexpr (kind == Kind::texts) {
    Room total = fixed_room(2 + value.size());
    for (const std::string& text : value) {
      total += text_room<likely>(text);
    }
    return total;
  } else if constexpr (kind == Kind::record) {
    return record_room<likely>(value);
  } else {
    static_assert(kind == Kind::records);
    Room total = fixed_room(2 + value.size());
    for (const auto& item : value) {
      total += record_room<likely>(item);
    }
    return total;
  }
}

template <bool likely, class R, std::size_t I> Room field_room(const R& record) {
  constexpr auto& field = field_at<R, I>;
  const auto& value = record.*field.member;
  Room room = fixed_room(key_prefix<R, I>.size());
  if constexpr (field.absent == Absent::null || field.absent == Absent::left_out) {
    if (!value) {
      return field.absent == Absent::null ? (room += fixed_room(kNullBound)) : Room{};
    }
    return room += value_room<likely, field.kind>(*value);
  } else {
    return room += value_room<likely, field.kind>(value);
  }
}

template <bool likely, class R> Room record_room(const R& record) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    Room room = fixed_room(1);
    ((room += field_room<likely, R, I>(record)), ...);
    return room;
  }
  (std::make_index_sequence<field_count<R>>{});
}

template <class R> std::size_t record_bound(const R& record) {
  return record_room<false>(record).bound;
}

template <class R> char* put_record(char* p, const R& record);

template <Kind kind, class V> char* put_value(char* p, const V& value) {
  if constexpr (kind == Kind::text) {
    return put_checked_text(p, value);
  } else if constexpr (kind == Kind::path) {
    return put_mended_text(p, value);
  } else if constexpr (kind == Kind::integer) {
    return put_int(p, value);
  } else if constexpr (kind == Kind::number) {
    return put_double(p, value);
  } else if constexpr (kind == Kind::flag) {
    return put_bool(p, value);
  } else if constexpr (kind == Kind::status) {
    return put_checked_text(p, task_status_text(value));
  } else if constexpr (kind == Kind::integers) {
    return put_array(p, value, put_int);
  } else if constexpr (kind == Kind::texts) {
    return put_array(p, value, put_checked_text);
  } else if constexpr (kind == Kind::record) {
    return put_record(p, value);
  } else {
    static_assert(kind == Kind::records);
    return put_array(p, value, [](char* q, const auto& item) { return put_record(q, item); });
  }
}

// The key and the value of one field.
template <class R, std::size_t I> char* put_field(char* p, const R& record) {
  constexpr auto& field = field_at<R, I>;
  const auto& value = record.*field.member;
  if constexpr (field.absent == Absent::null || field.absent == Absent::left_out) {
    if (!value) {
      return field.absent == Absent::null ? put(put(p, key_prefix<R, I>), "null") : p;
    }
    return put_value<field.kind>(put(p, key_prefix<R, I>), *value);
  } else {
    return put_value<field.kind>(put(p, key_prefix<R, I>), value);
  }
}

template <class R> char* put_record(char* p, const R& record) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((p = put_field<R, I>(p, record)), ...);
  }
  (std::make_index_sequence<field_count<R>>{});
  *p++ = '}';
  return p;
}

template <class R> void append_record(std::string& out, const R& record) {
  append(out, record_bound(record), [&](char* p) { return put_record(p, record); });
}

// A large record, field by field: each element of an array of records in room of its own,
// so that the room asked beyond the text stays that of one element.
template <class R>
void append_record_by_fields(std::string& out, const R& record,
                             const std::vector<std::size_t>& element_bounds) {
  std::size_t next = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          constexpr auto& field = field_at<R, I>;
          if constexpr (field.kind == Kind::records) {
            const auto& items = record.*field.member;
            append(out, key_prefix<R, I>.size() + 1, [&](char* p) {
              p = put(p, key_prefix<R, I>);
              *p++ = '[';
              return p;
            });
            for (std::size_t k = 0; k < items.size(); ++k) {
              append(out, 1 + element_bounds[next++], [&](char* p) {
                if (k > 0) {
                  *p++ = ',';
                }
                return put_record(p, items[k]);
              });
            }
            out += ']';
          } else {
            append(out, field_room<false, R, I>(record).bound,
                   [&](char* p) { return put_field<R, I>(p, record); });
          }
        }(),
        ...);
  }
  (std::make_index_sequence<field_count<R>>{});
  out += '}';
}

// The likely size of a record's text, and beyond it the room the largest element of its
// arrays of records asks for: what append_record_by_fields needs to write without regrowing.
// The room of each element is kept for it.
template <class R>
std::size_t room_by_fields(const R& record, std::vector<std::size_t>& element_bounds) {
  std::size_t likely = 1;
  std::size_t largest = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          constexpr auto& field = field_at<R, I>;
          if constexpr (field.kind == Kind::records) {
            const auto& items = record.*field.member;
            likely += key_prefix<R, I>.size() + 2 + items.size();
            for (const auto& item : items) {
              const Room room = record_room<true>(item);
              likely += room.likely;
              largest = std::max(largest, room.bound);
              element_bounds.push_back(room.bound);
            }
          } else {
            likely += field_room<false, R, I>(record).bound;
          }
        }(),
        ...);
  }
  (std::make_index_sequence<field_count<R>>{});
  return likely + largest;
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
  append(out, string_bound(text.size()), [&](char* p) { return put_mended_text(p, text); });
}

void write_json_double(std::string& out, double value) {
  append(out, kDoubleBound, [&](char* p) { return put_double(p, value); });
}

void write_task_status(std::string& out, TaskStatus status) {
  append(out, 11 + kStatusBound, [&](char* p) {
    return put_checked_text(put(p, R"(,"status":)"), task_status_text(status));
  });
}

void write_subtask_json(std::string& out, const Subtask& subtask) {
  append_record(out, subtask);
}

void write_subtasks_field(std::string& out, const std::vector<Subtask>& subtasks) {
  append(out, 12 + value_room<false, Kind::records>(subtasks).bound,
         [&](char* p) { return put_value<Kind::records>(put(p, R"(,"subtasks":)"), subtasks); });
}

void write_task_json(std::string& out, const Task& task) {
  append_record(out, task);
}

void write_notice_json(std::string& out, const Notice& notice) {
  append_record(out, notice);
}

void write_reminder_minutes_field(std::string& out, const std::vector<std::int64_t>& minutes) {
  append(out, 19 + value_room<false, Kind::integers>(minutes).bound, [&](char* p) {
    return put_value<Kind::integers>(put(p, R"(,"reminderMinutes":)"), minutes);
  });
}

void write_preferences_json(std::string& out, const Preferences& preferences) {
  append_record(out, preferences);
}

void write_snapshot_json(std::string& out, const Snapshot& snapshot) {
  // One allocation for the whole text instead of a dozen regrowths of a large answer.
  std::vector<std::size_t> element_bounds;
  element_bounds.reserve(snapshot.tasks.size() + snapshot.notices.size());
  out.reserve(out.size() + room_by_fields(snapshot, element_bounds));
  append_record_by_fields(out, snapshot, element_bounds);
}

void write_platform_status_json(std::string& out, const PlatformStatus& status) {
  append_record(out, status);
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  write_json_string(out, text);
  return out;
}

std::string snapshot_json(const Snapshot& snapshot) {
  std::string out;
  write_snapshot_json(out, snapshot);
  return out;
}

std::string notice_json(const Notice& notice) {
  std::string out;
  write_notice_json(out, notice);
  return out;
}

std::string preferences_json(const Preferences& preferences) {
  std::string out;
  write_preferences_json(out, preferences);
  return out;
}

std::string platform_status_json(const PlatformStatus& status) {
  std::string out;
  write_platform_status_json(out, status);
  return out;
}

} // namespace vantoli
