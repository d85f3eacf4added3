#include "records/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vantoli {
namespace {

// The writers put their text straight into room made ahead in `out`: each record first asks
// for the most bytes it can take, then writes through a plain pointer and gives back what it
// did not use. Appending piece by piece to the string cost more than the text itself.

// Most bytes a string can take: each byte escaped as \u00XX, and the quotes.
std::size_t string_bound(std::string_view text) {
  return 6 * text.size() + 2;
}
constexpr std::size_t kIntBound = 20;    // -9223372036854775808
constexpr std::size_t kDoubleBound = 32; // -1.2345678901234567e-308 and the like
// Keys, punctuation and the fixed-width values of each record, with room to spare.
constexpr std::size_t kStepFixedBound = 128 + 2 * kIntBound;
constexpr std::size_t kTaskFixedBound = 160 + 7 * kIntBound + 16;
constexpr std::size_t kNoticeFixedBound = 96 + kIntBound;
constexpr std::size_t kPreferencesFixedBound = 320 + 64 + 5 * kIntBound + kDoubleBound;
constexpr std::size_t kPlatformFixedBound = 160;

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

char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

char* put_int(char* p, std::int64_t value) {
  return std::to_chars(p, p + kIntBound, value).ptr;
}

char* put_optional_int(char* p, const std::optional<std::int64_t>& value) {
  return value ? put_int(p, *value) : put(p, "null");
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

// Whether one of eight bytes is below 0x20, a quotation mark or a backslash.
bool needs_escape(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return (((bytes - 0x20 * ones) & ~bytes & high) | has_zero(bytes ^ ('"' * ones)) |
          has_zero(bytes ^ ('\\' * ones))) != 0;
}

char* put_string(char* p, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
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
      const auto c = static_cast<unsigned char>(*s);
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
    }
  }
  *p++ = '"';
  return p;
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

std::size_t subtask_bound(const Subtask& step) {
  return kStepFixedBound + string_bound(step.id) + string_bound(step.task_id) +
         string_bound(step.title);
}

char* put_subtask(char* p, const Subtask& step) {
  p = put(p, R"({"id":)");
  p = put_string(p, step.id);
  p = put(p, R"(,"taskId":)");
  p = put_string(p, step.task_id);
  p = put(p, R"(,"title":)");
  p = put_string(p, step.title);
  p = put(p, R"(,"position":)");
  p = put_int(p, step.position);
  p = put(p, R"(,"isDone":)");
  p = put_bool(p, step.is_done);
  p = put(p, R"(,"completedAt":)");
  p = put_optional_int(p, step.completed_at);
  return put(p, "}");
}

std::size_t subtasks_field_bound(const std::vector<Subtask>& steps) {
  std::size_t bound = 16;
  for (const Subtask& step : steps) {
    bound += 1 + subtask_bound(step);
  }
  return bound;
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

char* put_subtasks_field(char* p, const std::vector<Subtask>& steps) {
  return put_array(put(p, R"(,"subtasks":)"), steps, put_subtask);
}

char* put_task_status(char* p, TaskStatus status) {
  p = put(p, R"(,"status":)");
  return put_string(p, task_status_text(status));
}

std::size_t task_bound(const Task& task) {
  return kTaskFixedBound + string_bound(task.id) + string_bound(task.title) +
         string_bound(task.note) + subtasks_field_bound(task.subtasks);
}

char* put_task(char* p, const Task& task) {
  p = put(p, R"({"id":)");
  p = put_string(p, task.id);
  p = put(p, R"(,"title":)");
  p = put_string(p, task.title);
  p = put(p, R"(,"note":)");
  p = put_string(p, task.note);
  p = put_task_status(p, task.status);
  p = put(p, R"(,"dueAt":)");
  p = put_optional_int(p, task.due_at);
  p = put(p, R"(,"startedAt":)");
  p = put_optional_int(p, task.started_at);
  p = put(p, R"(,"pausedAt":)");
  p = put_optional_int(p, task.paused_at);
  p = put(p, R"(,"completedAt":)");
  p = put_optional_int(p, task.completed_at);
  p = put(p, R"(,"createdAt":)");
  p = put_int(p, task.created_at);
  p = put(p, R"(,"updatedAt":)");
  p = put_int(p, task.updated_at);
  p = put(p, R"(,"version":)");
  p = put_int(p, task.version);
  p = put_subtasks_field(p, task.subtasks);
  return put(p, "}");
}

std::size_t notice_bound(const Notice& notice) {
  return kNoticeFixedBound + string_bound(notice.id) + string_bound(notice.task_id) +
         (notice.task_title ? string_bound(*notice.task_title) : 0) + string_bound(notice.kind) +
         string_bound(notice.message);
}

char* put_notice(char* p, const Notice& notice) {
  p = put(p, R"({"id":)");
  p = put_string(p, notice.id);
  p = put(p, R"(,"taskId":)");
  p = put_string(p, notice.task_id);
  if (notice.task_title) {
    p = put(p, R"(,"taskTitle":)");
    p = put_string(p, *notice.task_title);
  }
  p = put(p, R"(,"kind":)");
  p = put_string(p, notice.kind);
  p = put(p, R"(,"emittedAt":)");
  p = put_int(p, notice.emitted_at);
  p = put(p, R"(,"message":)");
  p = put_string(p, notice.message);
  return put(p, "}");
}

std::size_t reminder_minutes_bound(const std::vector<std::int64_t>& minutes) {
  return 24 + minutes.size() * (kIntBound + 1);
}

char* put_reminder_minutes_field(char* p, const std::vector<std::int64_t>& minutes) {
  return put_array(put(p, R"(,"reminderMinutes":)"), minutes, put_int);
}

std::size_t preferences_bound(const Preferences& prefs) {
  return kPreferencesFixedBound + string_bound(prefs.theme) +
         reminder_minutes_bound(prefs.reminder_minutes);
}

char* put_preferences(char* p, const Preferences& prefs) {
  p = put(p, R"({"theme":)");
  p = put_string(p, prefs.theme);
  p = put(p, R"(,"fontScale":)");
  p = put_double(p, prefs.font_scale);
  p = put(p, R"(,"dyslexiaFont":)");
  p = put_bool(p, prefs.dyslexia_font);
  p = put(p, R"(,"calmMode":)");
  p = put_bool(p, prefs.calm_mode);
  p = put(p, R"(,"remindersEnabled":)");
  p = put_bool(p, prefs.reminders_enabled);
  p = put(p, R"(,"notificationsEnabled":)");
  p = put_bool(p, prefs.notifications_enabled);
  p = put_reminder_minutes_field(p, prefs.reminder_minutes);
  p = put(p, R"(,"dailyLimit":)");
  p = put_int(p, prefs.daily_limit);
  p = put(p, R"(,"hyperfocusUntil":)");
  p = put_optional_int(p, prefs.hyperfocus_until);
  p = put(p, R"(,"privacyMode":)");
  p = put_bool(p, prefs.privacy_mode);
  p = put(p, R"(,"quietStart":)");
  p = put_int(p, prefs.quiet_start);
  p = put(p, R"(,"quietEnd":)");
  p = put_int(p, prefs.quiet_end);
  p = put(p, R"(,"deadlineLeadMinutes":)");
  p = put_int(p, prefs.deadline_lead_minutes);
  p = put(p, R"(,"onboardingDone":)");
  p = put_bool(p, prefs.onboarding_done);
  p = put(p, R"(,"optionalWindow":)");
  p = put_bool(p, prefs.optional_window);
  p = put(p, R"(,"keepReminderBanner":)");
  p = put_bool(p, prefs.keep_reminder_banner);
  return put(p, "}");
}

template <class Item, class Bound, class Put>
void append_array(std::string& out, const std::vector<Item>& items, Bound bound, Put put_item) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    append(out, 1 + bound(items[i]), [&](char* p) {
      if (i > 0) {
        *p++ = ',';
      }
      return put_item(p, items[i]);
    });
  }
  out += ']';
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
  append(out, string_bound(text), [&](char* p) { return put_string(p, text); });
}

void write_json_double(std::string& out, double value) {
  append(out, kDoubleBound, [&](char* p) { return put_double(p, value); });
}

void write_task_status(std::string& out, TaskStatus status) {
  append(out, 32, [&](char* p) { return put_task_status(p, status); });
}

void write_subtask_json(std::string& out, const Subtask& subtask) {
  append(out, subtask_bound(subtask), [&](char* p) { return put_subtask(p, subtask); });
}

void write_subtasks_field(std::string& out, const std::vector<Subtask>& subtasks) {
  append(out, subtasks_field_bound(subtasks),
         [&](char* p) { return put_subtasks_field(p, subtasks); });
}

void write_task_json(std::string& out, const Task& task) {
  append(out, task_bound(task), [&](char* p) { return put_task(p, task); });
}

void write_notice_json(std::string& out, const Notice& notice) {
  append(out, notice_bound(notice), [&](char* p) { return put_notice(p, notice); });
}

void write_reminder_minutes_field(std::string& out, const std::vector<std::int64_t>& minutes) {
  append(out, reminder_minutes_bound(minutes),
         [&](char* p) { return put_reminder_minutes_field(p, minutes); });
}

void write_preferences_json(std::string& out, const Preferences& preferences) {
  append(out, preferences_bound(preferences),
         [&](char* p) { return put_preferences(p, preferences); });
}

namespace {

// Likely size of a snapshot's text, plus the room the largest task asks for beyond what it uses:
// one allocation for the whole text instead of a dozen regrowths of a large answer.
std::size_t snapshot_estimate(const Snapshot& snapshot) {
  std::size_t estimate = 1024 + preferences_bound(snapshot.preferences);
  std::size_t largest_task = 0;
  for (const Task& task : snapshot.tasks) {
    estimate += 300 + task.title.size() + task.note.size();
    for (const Subtask& step : task.subtasks) {
      estimate += 170 + step.title.size();
    }
    largest_task = std::max(largest_task, task_bound(task));
  }
  for (const Notice& notice : snapshot.notices) {
    estimate += notice_bound(notice);
  }
  return estimate + largest_task;
}

} // namespace

void write_snapshot_json(std::string& out, const Snapshot& snapshot) {
  out.reserve(out.size() + snapshot_estimate(snapshot));
  out += R"({"tasks":)";
  append_array(out, snapshot.tasks, task_bound, put_task);
  out += R"(,"preferences":)";
  write_preferences_json(out, snapshot.preferences);
  out += R"(,"notices":)";
  append_array(out, snapshot.notices, notice_bound, put_notice);
  out += R"(,"resumeTaskId":)";
  if (snapshot.resume_task_id) {
    write_json_string(out, *snapshot.resume_task_id);
  } else {
    out += "null";
  }
  out += '}';
}

void write_platform_status_json(std::string& out, const PlatformStatus& s) {
  const std::size_t bound = kPlatformFixedBound + string_bound(s.notifications) +
                            string_bound(s.do_not_disturb) + string_bound(s.fullscreen) +
                            string_bound(s.data_dir);
  append(out, bound, [&](char* p) {
    p = put(p, R"({"autostartEnabled":)");
    p = put_bool(p, s.autostart_enabled);
    p = put(p, R"(,"trayAvailable":)");
    p = put_bool(p, s.tray_available);
    p = put(p, R"(,"shortcutAvailable":)");
    p = put_bool(p, s.shortcut_available);
    p = put(p, R"(,"notifications":)");
    p = put_string(p, s.notifications);
    p = put(p, R"(,"doNotDisturb":)");
    p = put_string(p, s.do_not_disturb);
    p = put(p, R"(,"fullscreen":)");
    p = put_string(p, s.fullscreen);
    p = put(p, R"(,"dataDir":)");
    p = put_string(p, s.data_dir);
    return put(p, "}");
  });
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
