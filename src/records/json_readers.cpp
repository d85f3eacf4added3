/*
 * Turns parsed JSON values into TaskInput and Preferences records by walking their field tables,
 * so the readers stay in step with the writer's keys and order. A record may come as an object,
 * whose keys are looked up by name, or as an array, whose values follow table order. Every scalar
 * goes through a reader that checks the JSON type and range and gives a textual reason, and the
 * first failure stops the read and is returned unchanged. parse_preferences_text adds byte and
 * duplicate-key checks around the same object-or-array reading.
 */
#include "records/json_readers.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/fields.hpp"
#include "records/json_writer.hpp"

namespace vantoli {
namespace {

using nlohmann::json;

// Unsigned values are read as uint64 so that numbers above the int64 maximum print as written
// rather than wrapping; every other integer, negatives included, reads as int64.
std::string integer_text(const json& value) {
  if (value.is_number_unsigned()) {
    return std::to_string(value.get<std::uint64_t>());
  }
  return std::to_string(value.get<std::int64_t>());
}

// For a number of the right JSON type but out of range, e.g. 4294967296 read as u32 gives "invalid
// value: integer `4294967296`, expected u32".
std::string invalid_value(const json& integer, std::string_view wanted) {
  return "invalid value: integer `" + integer_text(integer) + "`, expected " + std::string(wanted);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

// `position` is the index of the first value the array lacks, so a two-element TaskInput array
// gives "invalid length 2, expected struct TaskInput with 4 elements".
std::string too_short(std::size_t position, std::string_view record, std::size_t count) {
  return "invalid length " + std::to_string(position) + ", expected " + std::string(record) +
         " with " + std::to_string(count) + " elements";
}

std::string too_long(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

// The first element that fails ends the read with its own reason; the message does not say which
// element it was.
template <class T, class Read>
Result<std::vector<T>> read_list(const json& value, Read read_element) {
  if (!value.is_array()) {
    return fail(invalid_type(value, "a sequence"));
  }
  std::vector<T> items;
  items.reserve(value.size());
  for (const json& element : value) {
    auto item = read_element(element);
    if (!item) {
      return fail(std::move(item.error()));
    }
    items.push_back(std::move(*item));
  }
  return items;
}

// Assigns a read value to a field, or gives the reason.
template <class T, class Target> Status assign(Result<T> read, Target& target) {
  if (!read) {
    return fail(std::move(read.error()));
  }
  target = std::move(*read);
  return {};
}

// --- Records, by their tables (records/fields.hpp) ------------------------------------------

using records::Absent;
using records::field_at;
using records::field_count;
using records::Kind;
using records::Table;

template <class R> constexpr auto kKeys = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{field_at<R, I>.key...};
}
(std::make_index_sequence<field_count<R>>{});

// Exact, case-sensitive comparison, so "Title" is an unknown key.
template <class R> std::optional<std::size_t> field_index(std::string_view key) {
  for (std::size_t i = 0; i < kKeys<R>.size(); ++i) {
    if (kKeys<R>[i] == key) {
      return i;
    }
  }
  return std::nullopt;
}

// Chooses the scalar reader from the field's kind and member type: an integer field on a uint32_t
// member is limited to 0..4294967295, any other integer field to int64. A kind not handled here
// stops compilation at the static_assert.
template <Kind kind, class V> Result<V> read_value(const json& value) {
  if constexpr (kind == Kind::text) {
    return read_string_value(value);
  } else if constexpr (kind == Kind::integer && std::is_same_v<V, std::uint32_t>) {
    return read_u32_value(value);
  } else if constexpr (kind == Kind::integer) {
    return read_i64_value(value);
  } else if constexpr (kind == Kind::number) {
    return read_f64_value(value);
  } else if constexpr (kind == Kind::flag) {
    return read_bool_value(value);
  } else if constexpr (kind == Kind::integers) {
    return read_list<std::int64_t>(value, read_i64_value);
  } else {
    static_assert(kind == Kind::texts, "no reader for this kind of field");
    return read_list<std::string>(value, read_string_value);
  }
}

// For a nullable field, JSON null empties the optional and any other value is read as the
// optional's inner type.
template <class R, std::size_t I> Status read_field(const json& value, R& record) {
  constexpr auto& field = field_at<R, I>;
  auto& target = record.*field.member;
  using M = std::remove_cvref_t<decltype(target)>;
  if constexpr (field.absent == Absent::null) {
    if (value.is_null()) {
      target.reset();
      return {};
    }
    return assign(read_value<field.kind, typename M::value_type>(value), target);
  } else {
    static_assert(field.absent != Absent::left_out, "no reader for a field left out");
    return assign(read_value<field.kind, M>(value), target);
  }
}

template <class R> Status read_field_at(std::size_t index, const json& value, R& record) {
  Status status;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((index == I && (status = read_field<R, I>(value, record), true)) || ...);
  }
  (std::make_index_sequence<field_count<R>>{});
  return status;
}

// Gives a field that was not there the value it reads as, or false when it must be there.
// The array form may only end before a flag that reads false.
template <class R> bool read_absent(std::size_t index, R& record, bool in_array) {
  bool allowed = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((index == I && ([&] {
              constexpr auto& field = field_at<R, I>;
              // In the array form only a trailing flag that reads false may be missing; nullable
              // fields may be left out only in the object form.
              allowed = field.absent == Absent::reads_false ||
                        (!in_array && field.absent == Absent::null);
              if (allowed) {
                // Value-initialising gives false to a flag and nullopt to an optional.
                record.*field.member = {};
              }
            }(),
            true)) ||
           ...);
  }
  (std::make_index_sequence<field_count<R>>{});
  return allowed;
}

template <class R> std::string unknown_field(std::string_view key) {
  std::string text = "unknown field `" + std::string(key) + "`, expected one of ";
  for (std::size_t i = 0; i < kKeys<R>.size(); ++i) {
    if (i > 0) {
      text += ", ";
    }
    text += '`';
    text += kKeys<R>[i];
    text += '`';
  }
  return text;
}

// Reads an object form: keys in ascending byte order (the parsed object keeps them sorted),
// the first problem wins, then the first required field that did not appear.
template <class R> Result<R> read_object(const json& value) {
  // `seen` marks the fields given in the object, so that the remaining ones can be defaulted or
  // reported afterwards.
  R record{};
  std::array<bool, field_count<R>> seen{};
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto index = field_index<R>(it.key());
    if (!index) {
      return fail(unknown_field<R>(it.key()));
    }
    if (auto read = read_field_at(*index, it.value(), record); !read) {
      return fail(std::move(read.error()));
    }
    seen[*index] = true;
  }
  // Missing fields are checked in table order, e.g. {"title":"a","note":""} gives dueAt nullopt
  // and then fails with "missing field `subtasks`".
  for (std::size_t i = 0; i < field_count<R>; ++i) {
    if (!seen[i] && !read_absent(i, record, false)) {
      return fail(missing_field(kKeys<R>[i]));
    }
  }
  return record;
}

// Reads the array form: the values in table order.
template <class R> Result<R> read_array(const json& value) {
  constexpr std::size_t count = field_count<R>;
  R record{};
  const std::size_t length = value.size();
  // The loop follows the table rather than the array, so a bad value at a valid position is
  // reported before any excess length. For a 16-field Preferences, 15 values pass because
  // keepReminderBanner reads false, while 14 give "invalid length 14, expected struct Preferences
  // with 16 elements".
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= length) {
      if (read_absent(i, record, true)) {
        continue;
      }
      return fail(too_short(i, Table<R>::name, count));
    }
    if (auto read = read_field_at(i, value[i], record); !read) {
      return fail(std::move(read.error()));
    }
  }
  // Extra elements are noticed only after every field has been read.
  if (length > count) {
    return fail(too_long(length));
  }
  return record;
}

// Any other JSON type fails with the record's name, e.g. "invalid type: string \"x\", expected
// struct TaskInput".
template <class R> Result<R> read_record_arg(const json& value) {
  if (value.is_object()) {
    return read_object<R>(value);
  }
  if (value.is_array()) {
    return read_array<R>(value);
  }
  return fail(invalid_type(value, Table<R>::name));
}

} // namespace

// A float is shown through the output writer's double format, so 1.0 reads "floating point `1.0`".
std::string describe_found(const json& value) {
  switch (value.type()) {
  case json::value_t::null:
    return "null";
  case json::value_t::boolean:
    return value.get<bool>() ? "boolean `true`" : "boolean `false`";
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
    return "integer `" + integer_text(value) + "`";
  case json::value_t::number_float: {
    std::string text = "floating point `";
    write_json_double(text, value.get<double>());
    return text + "`";
  }
  case json::value_t::string:
    return "string " + json_string(value.get_ref<const std::string&>());
  case json::value_t::array:
    return "sequence";
  case json::value_t::object:
    return "map";
  // The library's remaining value types, among them binary, all fall here.
  default:
    return "byte array";
  }
}

std::string invalid_type(const json& found, std::string_view wanted) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(wanted);
}

Result<std::string> read_string_value(const json& value) {
  if (!value.is_string()) {
    return fail(invalid_type(value, "a string"));
  }
  return value.get<std::string>();
}

Result<bool> read_bool_value(const json& value) {
  if (!value.is_boolean()) {
    return fail(invalid_type(value, "a boolean"));
  }
  return value.get<bool>();
}

// A float such as 1.0 is neither unsigned nor integer, so it fails as an invalid type rather than
// being truncated.
Result<std::int64_t> read_i64_value(const json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    // Unsigned values above 9223372036854775807 would wrap when cast, so they are rejected first.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail(invalid_value(value, "i64"));
    }
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  }
  return fail(invalid_type(value, "i64"));
}

Result<std::uint32_t> read_u32_value(const json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) {
      return fail(invalid_value(value, "u32"));
    }
    return static_cast<std::uint32_t>(n);
  }
  // Only negative integers reach this branch, because the parser stores non-negative ones as
  // unsigned, e.g. -1 gives "invalid value: integer `-1`, expected u32".
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
      return fail(invalid_value(value, "u32"));
    }
    return static_cast<std::uint32_t>(n);
  }
  return fail(invalid_type(value, "u32"));
}

// Integers are accepted too and converted to double.
Result<double> read_f64_value(const json& value) {
  if (!value.is_number()) {
    return fail(invalid_type(value, "f64"));
  }
  return value.get<double>();
}

// Non-template entry points, so that other files need not see the table machinery.
std::string_view describe_task_input() {
  return Table<TaskInput>::name;
}

std::optional<std::size_t> task_input_field_index(std::string_view key) {
  return field_index<TaskInput>(key);
}

Result<TaskInput> read_task_input_object(const json& value) {
  return read_object<TaskInput>(value);
}

Result<TaskInput> read_task_input_array(const json& value) {
  return read_array<TaskInput>(value);
}

Result<TaskInput> read_task_input_arg(const json& value) {
  return read_record_arg<TaskInput>(value);
}

std::string_view describe_preferences() {
  return Table<Preferences>::name;
}

std::optional<std::size_t> preferences_field_index(std::string_view key) {
  return field_index<Preferences>(key);
}

Result<Preferences> read_preferences_object(const json& value) {
  return read_object<Preferences>(value);
}

Result<Preferences> read_preferences_array(const json& value) {
  return read_array<Preferences>(value);
}

Result<Preferences> read_preferences_arg(const json& value) {
  return read_record_arg<Preferences>(value);
}

bool has_bytes_the_parser_skips(std::string_view text) {
  // The UTF-8 byte-order mark, or a NUL anywhere in the text.
  return text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos;
}

Result<Preferences> parse_preferences_text(std::string_view text) {
  // Only JSON whitespace may surround the record.
  if (has_bytes_the_parser_skips(text)) {
    return fail("the settings text has bytes outside the record");
  }
  // The parser keeps only the last of two equal keys, so duplicates are caught as they are
  // read: one set of keys per open object.
  std::vector<std::set<std::string>> open_objects;
  // Raised by the callback while parsing and checked only afterwards, so a syntax error is
  // reported before a repeated key.
  bool duplicate = false;
  // Returning true keeps every parsed value; the callback only watches the events.
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
      open_objects.emplace_back();
      break;
    case json::parse_event_t::object_end:
      // The emptiness test keeps an unmatched object end from popping an empty stack.
      if (!open_objects.empty()) {
        open_objects.pop_back();
      }
      break;
    case json::parse_event_t::key:
      // At a key event `parsed` holds the key text, and a failed insert into the innermost
      // object's set means that key was seen before in the same object.
      if (!open_objects.empty() && parsed.is_string() &&
          !open_objects.back().insert(parsed.get<std::string>()).second) {
        duplicate = true;
      }
      break;
    default:
      break;
    }
    return true;
  };
  // With exceptions off, malformed JSON or content after the record yields a discarded value
  // instead of throwing.
  json value = json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return fail("the settings text is not valid JSON");
  }
  if (duplicate) {
    return fail("the settings text repeats a key");
  }
  // From here the text follows the argument's rules, so an object or an array form is equally
  // accepted.
  return read_preferences_arg(value);
}

} // namespace vantoli
