#include "records/json_readers.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <set>
#include <vector>

#include "records/json_writer.hpp"

namespace vantoli {
namespace {

using nlohmann::json;

std::string integer_text(const json& value) {
  if (value.is_number_unsigned()) {
    return std::to_string(value.get<std::uint64_t>());
  }
  return std::to_string(value.get<std::int64_t>());
}

std::string invalid_value(const json& integer, std::string_view wanted) {
  return "invalid value: integer `" + integer_text(integer) + "`, expected " + std::string(wanted);
}

template <std::size_t N>
std::string unknown_field(std::string_view key, const std::array<std::string_view, N>& keys) {
  std::string text = "unknown field `" + std::string(key) + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      text += ", ";
    }
    text += '`';
    text += keys[i];
    text += '`';
  }
  return text;
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string too_short(std::size_t position, std::string_view record, std::size_t count) {
  return "invalid length " + std::to_string(position) + ", expected " + std::string(record) +
         " with " + std::to_string(count) + " elements";
}

std::string too_long(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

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

Result<std::optional<std::int64_t>> read_optional_i64(const json& value) {
  if (value.is_null()) {
    return std::optional<std::int64_t>{};
  }
  auto read = read_i64_value(value);
  if (!read) {
    return fail(std::move(read.error()));
  }
  return std::optional<std::int64_t>{*read};
}

// Assigns a read value to a field, or gives the reason.
template <class T, class Target> Status assign(Result<T> read, Target& target) {
  if (!read) {
    return fail(std::move(read.error()));
  }
  target = std::move(*read);
  return {};
}

// --- TaskInput -----------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> kTaskInputKeys{"title", "note", "dueAt", "subtasks"};

Status read_task_input_field(std::size_t index, const json& value, TaskInput& input) {
  switch (index) {
  case 0:
    return assign(read_string_value(value), input.title);
  case 1:
    return assign(read_string_value(value), input.note);
  case 2:
    return assign(read_optional_i64(value), input.due_at);
  default:
    return assign(read_list<std::string>(value, read_string_value), input.subtasks);
  }
}

// --- Preferences ---------------------------------------------------------------------------

constexpr std::array<std::string_view, 16> kPreferencesKeys{"theme",
                                                            "fontScale",
                                                            "dyslexiaFont",
                                                            "calmMode",
                                                            "remindersEnabled",
                                                            "notificationsEnabled",
                                                            "reminderMinutes",
                                                            "dailyLimit",
                                                            "hyperfocusUntil",
                                                            "privacyMode",
                                                            "quietStart",
                                                            "quietEnd",
                                                            "deadlineLeadMinutes",
                                                            "onboardingDone",
                                                            "optionalWindow",
                                                            "keepReminderBanner"};

constexpr std::size_t kNotificationsEnabled = 5;
constexpr std::size_t kHyperfocusUntil = 8;
constexpr std::size_t kKeepReminderBanner = 15;

Status read_preferences_field(std::size_t index, const json& value, Preferences& p) {
  switch (index) {
  case 0:
    return assign(read_string_value(value), p.theme);
  case 1:
    return assign(read_f64_value(value), p.font_scale);
  case 2:
    return assign(read_bool_value(value), p.dyslexia_font);
  case 3:
    return assign(read_bool_value(value), p.calm_mode);
  case 4:
    return assign(read_bool_value(value), p.reminders_enabled);
  case 5:
    return assign(read_bool_value(value), p.notifications_enabled);
  case 6:
    return assign(read_list<std::int64_t>(value, read_i64_value), p.reminder_minutes);
  case 7:
    return assign(read_i64_value(value), p.daily_limit);
  case 8:
    return assign(read_optional_i64(value), p.hyperfocus_until);
  case 9:
    return assign(read_bool_value(value), p.privacy_mode);
  case 10:
    return assign(read_u32_value(value), p.quiet_start);
  case 11:
    return assign(read_u32_value(value), p.quiet_end);
  case 12:
    return assign(read_i64_value(value), p.deadline_lead_minutes);
  case 13:
    return assign(read_bool_value(value), p.onboarding_done);
  case 14:
    return assign(read_bool_value(value), p.optional_window);
  default:
    return assign(read_bool_value(value), p.keep_reminder_banner);
  }
}

// A record with the values an absent optional field reads as.
Preferences preferences_base() {
  Preferences p;
  p.notifications_enabled = false;
  p.keep_reminder_banner = false;
  p.hyperfocus_until.reset();
  return p;
}

template <std::size_t N>
std::optional<std::size_t> field_index(std::string_view key,
                                       const std::array<std::string_view, N>& keys) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) {
      return i;
    }
  }
  return std::nullopt;
}

// Reads an object form: keys in ascending byte order (the parsed object keeps them sorted),
// the first problem wins, then the first required field that did not appear.
template <class R, std::size_t N, class ReadField, class Optional>
Result<R> read_object(const json& value, R record, const std::array<std::string_view, N>& keys,
                      ReadField read_field, Optional optional_in_object) {
  std::array<bool, N> seen{};
  for (auto it = value.begin(); it != value.end(); ++it) {
    auto index = field_index(it.key(), keys);
    if (!index) {
      return fail(unknown_field(it.key(), keys));
    }
    if (auto read = read_field(*index, it.value(), record); !read) {
      return fail(std::move(read.error()));
    }
    seen[*index] = true;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && !optional_in_object(i)) {
      return fail(missing_field(keys[i]));
    }
  }
  return record;
}

template <class R, std::size_t N, class ReadField, class Optional>
Result<R> read_array(const json& value, R record, std::string_view record_name,
                     ReadField read_field, Optional optional_at_end) {
  const std::size_t length = value.size();
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= length) {
      if (optional_at_end(i)) {
        continue;
      }
      return fail(too_short(i, record_name, N));
    }
    if (auto read = read_field(i, value[i], record); !read) {
      return fail(std::move(read.error()));
    }
  }
  if (length > N) {
    return fail(too_long(length));
  }
  return record;
}

} // namespace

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

Result<std::int64_t> read_i64_value(const json& value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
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
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
      return fail(invalid_value(value, "u32"));
    }
    return static_cast<std::uint32_t>(n);
  }
  return fail(invalid_type(value, "u32"));
}

Result<double> read_f64_value(const json& value) {
  if (!value.is_number()) {
    return fail(invalid_type(value, "f64"));
  }
  return value.get<double>();
}

std::string_view describe_task_input() {
  return "struct TaskInput";
}

std::optional<std::size_t> task_input_field_index(std::string_view key) {
  return field_index(key, kTaskInputKeys);
}

Result<TaskInput> read_task_input_object(const json& value) {
  return read_object(value, TaskInput{}, kTaskInputKeys, read_task_input_field,
                     [](std::size_t i) { return i == 2; });
}

Result<TaskInput> read_task_input_array(const json& value) {
  return read_array<TaskInput, 4>(value, TaskInput{}, describe_task_input(), read_task_input_field,
                                  [](std::size_t) { return false; });
}

Result<TaskInput> read_task_input_arg(const json& value) {
  if (value.is_object()) {
    return read_task_input_object(value);
  }
  if (value.is_array()) {
    return read_task_input_array(value);
  }
  return fail(invalid_type(value, describe_task_input()));
}

std::string_view describe_preferences() {
  return "struct Preferences";
}

std::optional<std::size_t> preferences_field_index(std::string_view key) {
  return field_index(key, kPreferencesKeys);
}

Result<Preferences> read_preferences_object(const json& value) {
  return read_object(
      value, preferences_base(), kPreferencesKeys, read_preferences_field, [](std::size_t i) {
        return i == kNotificationsEnabled || i == kHyperfocusUntil || i == kKeepReminderBanner;
      });
}

Result<Preferences> read_preferences_array(const json& value) {
  return read_array<Preferences, 16>(
      value, preferences_base(), describe_preferences(), read_preferences_field,
      [](std::size_t i) { return i == kNotificationsEnabled || i == kKeepReminderBanner; });
}

Result<Preferences> read_preferences_arg(const json& value) {
  if (value.is_object()) {
    return read_preferences_object(value);
  }
  if (value.is_array()) {
    return read_preferences_array(value);
  }
  return fail(invalid_type(value, describe_preferences()));
}

Result<Preferences> parse_preferences_text(std::string_view text) {
  // The parser skips a leading byte-order mark and stops at a NUL byte as at the end of the
  // text; only JSON whitespace may surround the record, so both make the text unreadable.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    return fail("the settings text has bytes outside the record");
  }
  // The parser keeps only the last of two equal keys, so duplicates are caught as they are
  // read: one set of keys per open object.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  auto callback = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
      open_objects.emplace_back();
      break;
    case json::parse_event_t::object_end:
      if (!open_objects.empty()) {
        open_objects.pop_back();
      }
      break;
    case json::parse_event_t::key:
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
  json value = json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return fail("the settings text is not valid JSON");
  }
  if (duplicate) {
    return fail("the settings text repeats a key");
  }
  return read_preferences_arg(value);
}

} // namespace vantoli
