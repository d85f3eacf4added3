#include "records/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "records/fields.hpp"
#include "records/json_scalars.hpp"

namespace vantoli {
namespace {

using namespace json_scalars;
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
