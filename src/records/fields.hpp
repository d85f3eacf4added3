#pragma once

// Each record's fields, once: the JSON key, the member, the kind of value and what an absent
// value does. The JSON writer (its room and its text) and the argument readers (key lookup,
// the order of the array form, the keys that may be left out) follow these tables, so a field
// is added, renamed or moved here and nowhere else; ui/src/core/types.ts is held to the
// writer's output by a reference file that both sides test. Keys are written in table order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/records.hpp"

namespace vantoli::records {

enum class Kind {
  text,     // JSON string of a text the core checked on its way in (well-formed UTF-8)
  path,     // JSON string of bytes from the system: each ill-formed UTF-8 sequence as U+FFFD
  integer,  // JSON number without fraction: signed 64-bit, or unsigned 32-bit
  number,   // JSON number: a double, null when it is not finite
  flag,     // true or false
  status,   // TaskStatus as its text
  integers, // array of integers
  texts,    // array of strings
  record,   // object with a table of its own
  records,  // array of objects with a table of their own
};

enum class Absent {
  never,       // always there
  null,        // std::optional written as null; an object may also leave the key out
  left_out,    // std::optional whose key is left out when it is absent, never null
  reads_false, // a flag that an object, or the end of the array form, may leave out
};

template <class Record, class Member> struct Field {
  std::string_view key;
  Member Record::*member;
  Kind kind;
  Absent absent = Absent::never;
};

// One specialisation per record: `name` for reader messages, `fields` in JSON order.
template <class Record> struct Table;

template <> struct Table<Subtask> {
  static constexpr std::string_view name = "struct Subtask";
  static constexpr auto fields = std::tuple{
      Field{"id", &Subtask::id, Kind::text},
      Field{"taskId", &Subtask::task_id, Kind::text},
      Field{"title", &Subtask::title, Kind::text},
      Field{"position", &Subtask::position, Kind::integer},
      Field{"isDone", &Subtask::is_done, Kind::flag},
      Field{"completedAt", &Subtask::completed_at, Kind::integer, Absent::null},
  };
};

template <> struct Table<Task> {
  static constexpr std::string_view name = "struct Task";
  static constexpr auto fields = std::tuple{
      Field{"id", &Task::id, Kind::text},
      Field{"title", &Task::title, Kind::text},
      Field{"note", &Task::note, Kind::text},
      Field{"status", &Task::status, Kind::status},
      Field{"dueAt", &Task::due_at, Kind::integer, Absent::null},
      Field{"startedAt", &Task::started_at, Kind::integer, Absent::null},
      Field{"pausedAt", &Task::paused_at, Kind::integer, Absent::null},
      Field{"completedAt", &Task::completed_at, Kind::integer, Absent::null},
      Field{"createdAt", &Task::created_at, Kind::integer},
      Field{"updatedAt", &Task::updated_at, Kind::integer},
      Field{"version", &Task::version, Kind::integer},
      Field{"subtasks", &Task::subtasks, Kind::records},
  };
};

template <> struct Table<Notice> {
  static constexpr std::string_view name = "struct Notice";
  static constexpr auto fields = std::tuple{
      Field{"id", &Notice::id, Kind::text},
      Field{"taskId", &Notice::task_id, Kind::text},
      // Left out under privacy mode.
      Field{"taskTitle", &Notice::task_title, Kind::text, Absent::left_out},
      Field{"kind", &Notice::kind, Kind::text},
      Field{"emittedAt", &Notice::emitted_at, Kind::integer},
      Field{"message", &Notice::message, Kind::text},
  };
};

template <> struct Table<Preferences> {
  static constexpr std::string_view name = "struct Preferences";
  static constexpr auto fields = std::tuple{
      Field{"theme", &Preferences::theme, Kind::text},
      Field{"fontScale", &Preferences::font_scale, Kind::number},
      Field{"dyslexiaFont", &Preferences::dyslexia_font, Kind::flag},
      Field{"calmMode", &Preferences::calm_mode, Kind::flag},
      Field{"remindersEnabled", &Preferences::reminders_enabled, Kind::flag},
      Field{"notificationsEnabled", &Preferences::notifications_enabled, Kind::flag,
            Absent::reads_false},
      Field{"reminderMinutes", &Preferences::reminder_minutes, Kind::integers},
      Field{"dailyLimit", &Preferences::daily_limit, Kind::integer},
      Field{"hyperfocusUntil", &Preferences::hyperfocus_until, Kind::integer, Absent::null},
      Field{"privacyMode", &Preferences::privacy_mode, Kind::flag},
      Field{"quietStart", &Preferences::quiet_start, Kind::integer},
      Field{"quietEnd", &Preferences::quiet_end, Kind::integer},
      Field{"deadlineLeadMinutes", &Preferences::deadline_lead_minutes, Kind::integer},
      Field{"onboardingDone", &Preferences::onboarding_done, Kind::flag},
      Field{"optionalWindow", &Preferences::optional_window, Kind::flag},
      Field{"keepReminderBanner", &Preferences::keep_reminder_banner, Kind::flag,
            Absent::reads_false},
  };
};

// Read only: the argument of create_task and update_task.
template <> struct Table<TaskInput> {
  static constexpr std::string_view name = "struct TaskInput";
  static constexpr auto fields = std::tuple{
      Field{"title", &TaskInput::title, Kind::text},
      Field{"note", &TaskInput::note, Kind::text},
      Field{"dueAt", &TaskInput::due_at, Kind::integer, Absent::null},
      Field{"subtasks", &TaskInput::subtasks, Kind::texts},
  };
};

template <> struct Table<Snapshot> {
  static constexpr std::string_view name = "struct Snapshot";
  static constexpr auto fields = std::tuple{
      Field{"tasks", &Snapshot::tasks, Kind::records},
      Field{"preferences", &Snapshot::preferences, Kind::record},
      Field{"notices", &Snapshot::notices, Kind::records},
      Field{"resumeTaskId", &Snapshot::resume_task_id, Kind::text, Absent::null},
  };
};

template <> struct Table<PlatformStatus> {
  static constexpr std::string_view name = "struct PlatformStatus";
  static constexpr auto fields = std::tuple{
      Field{"autostartEnabled", &PlatformStatus::autostart_enabled, Kind::flag},
      Field{"trayAvailable", &PlatformStatus::tray_available, Kind::flag},
      Field{"shortcutAvailable", &PlatformStatus::shortcut_available, Kind::flag},
      Field{"notifications", &PlatformStatus::notifications, Kind::text},
      Field{"doNotDisturb", &PlatformStatus::do_not_disturb, Kind::text},
      Field{"fullscreen", &PlatformStatus::fullscreen, Kind::text},
      // A file path: its bytes need not be UTF-8.
      Field{"dataDir", &PlatformStatus::data_dir, Kind::path},
  };
};

// --- Reaching the table ------------------------------------------------------------------

template <class Record>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Table<Record>::fields)>>;

template <class Record, std::size_t I>
inline constexpr const auto& field_at = std::get<I>(Table<Record>::fields);

// The member's type, and the value's type inside an optional one.
template <class Record, std::size_t I>
using member_t =
    std::remove_cvref_t<decltype(std::declval<const Record&>().*(field_at<Record, I>.member))>;

template <class T> struct unwrapped_optional {
  using type = T;
  static constexpr bool optional = false;
};
template <class T> struct unwrapped_optional<std::optional<T>> {
  using type = T;
  static constexpr bool optional = true;
};

template <class T>
concept has_table = requires {
  Table<T>::fields;
};

// --- Checks made when the tables are compiled ---------------------------------------------

namespace check {

// The number of members of an aggregate: the most values it can be built from.
struct AnyValue {
  template <class T> operator T() const; // never defined: only asked in requires-expressions
};
template <class R, std::size_t... I> constexpr bool builds_from(std::index_sequence<I...>) {
  return requires {
    R{(void(I), AnyValue{})...};
  };
}
template <class R, std::size_t N = 0> constexpr std::size_t member_count() {
  if constexpr (!builds_from<R>(std::make_index_sequence<N + 1>{})) {
    return N;
  } else {
    return member_count<R, N + 1>();
  }
}

template <class T> struct element { using type = void; };
template <class T> struct element<std::vector<T>> { using type = T; };

template <class Record, std::size_t I> constexpr bool field_is_sound() {
  constexpr auto& f = field_at<Record, I>;
  using M = member_t<Record, I>;
  using V = typename unwrapped_optional<M>::type;
  constexpr bool optional = unwrapped_optional<M>::optional;
  if constexpr (optional != (f.absent == Absent::null || f.absent == Absent::left_out)) {
    return false; // an optional member, and only one, may be absent
  } else if constexpr (f.absent == Absent::reads_false && !std::is_same_v<V, bool>) {
    return false;
  } else if constexpr (I == 0 && f.absent == Absent::left_out) {
    return false; // the first key opens the object
  } else {
    switch (f.kind) {
    case Kind::text:
    case Kind::path:
      return std::is_same_v<V, std::string>;
    case Kind::integer:
      return std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::uint32_t>;
    case Kind::number:
      return std::is_same_v<V, double>;
    case Kind::flag:
      return std::is_same_v<V, bool>;
    case Kind::status:
      return std::is_same_v<V, TaskStatus>;
    case Kind::integers:
      return std::is_same_v<V, std::vector<std::int64_t>>;
    case Kind::texts:
      return std::is_same_v<V, std::vector<std::string>>;
    case Kind::record:
      return has_table<V>;
    case Kind::records:
      return has_table<typename element<V>::type>;
    }
    return false;
  }
}

template <class Record> constexpr bool table_is_sound() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    const std::string_view keys[] = {field_at<Record, I>.key...};
    bool distinct = true;
    for (std::size_t a = 0; a < sizeof...(I); ++a) {
      for (std::size_t b = a + 1; b < sizeof...(I); ++b) {
        distinct = distinct && keys[a] != keys[b];
      }
    }
    return (field_is_sound<Record, I>() && ...) && distinct;
  }
  (std::make_index_sequence<field_count<Record>>{});
}

} // namespace check

// Every member has its field, once, of a kind that fits its type, with distinct keys.
#define VANTOLI_CHECK_TABLE(R)                                                                     \
  static_assert(field_count<R> == check::member_count<R>(), "a member of " #R " has no field");    \
  static_assert(check::table_is_sound<R>(), "a field of " #R " does not fit its member")
VANTOLI_CHECK_TABLE(Subtask);
VANTOLI_CHECK_TABLE(Task);
VANTOLI_CHECK_TABLE(Notice);
VANTOLI_CHECK_TABLE(Preferences);
VANTOLI_CHECK_TABLE(TaskInput);
VANTOLI_CHECK_TABLE(Snapshot);
VANTOLI_CHECK_TABLE(PlatformStatus);
#undef VANTOLI_CHECK_TABLE

} // namespace vantoli::records
