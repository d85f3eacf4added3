#include "records/json_writer.hpp"

#include <charconv>
#include <cmath>

namespace vantoli {
namespace {

void write_int(std::string& out, std::int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void write_uint(std::string& out, std::uint32_t value) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void write_optional_int(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    write_int(out, *value);
  } else {
    out += "null";
  }
}

void write_bool(std::string& out, bool value) {
  out += value ? "true" : "false";
}

// `"key":` — keys are our own ASCII names and need no escaping.
template <class Item, class Write>
void write_array(std::string& out, const std::vector<Item>& items, Write write) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    write(out, items[i]);
  }
  out += ']';
}

void key(std::string& out, std::string_view name, bool first = false) {
  if (!first) {
    out += ',';
  }
  out += '"';
  out += name;
  out += "\":";
}

} // namespace

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Copy runs that need no escape in one go: most texts have none.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      continue;
    }
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void write_json_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Plain decimals in the everyday range, exponent form outside it ("1e16", "1e-7"), as
  // short as reads back to the same double either way.
  const double magnitude = std::fabs(value);
  char buffer[64];
  if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    out += text;
    if (text.find('.') == std::string_view::npos) {
      out += ".0";
    }
    return;
  }
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  // "1.5e+07" becomes "1.5e7", "1e-07" becomes "1e-7".
  const std::size_t e = text.find('e');
  out += text.substr(0, e + 1);
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') {
    out += '-';
  }
  exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') {
    exponent.remove_prefix(1);
  }
  out += exponent;
}

void write_task_status(std::string& out, TaskStatus status) {
  key(out, "status");
  write_json_string(out, task_status_text(status));
}

void write_subtask_json(std::string& out, const Subtask& subtask) {
  out += '{';
  key(out, "id", true);
  write_json_string(out, subtask.id);
  key(out, "taskId");
  write_json_string(out, subtask.task_id);
  key(out, "title");
  write_json_string(out, subtask.title);
  key(out, "position");
  write_int(out, subtask.position);
  key(out, "isDone");
  write_bool(out, subtask.is_done);
  key(out, "completedAt");
  write_optional_int(out, subtask.completed_at);
  out += '}';
}

void write_subtasks_field(std::string& out, const std::vector<Subtask>& subtasks) {
  key(out, "subtasks");
  write_array(out, subtasks, write_subtask_json);
}

void write_task_json(std::string& out, const Task& task) {
  out += '{';
  key(out, "id", true);
  write_json_string(out, task.id);
  key(out, "title");
  write_json_string(out, task.title);
  key(out, "note");
  write_json_string(out, task.note);
  write_task_status(out, task.status);
  key(out, "dueAt");
  write_optional_int(out, task.due_at);
  key(out, "startedAt");
  write_optional_int(out, task.started_at);
  key(out, "pausedAt");
  write_optional_int(out, task.paused_at);
  key(out, "completedAt");
  write_optional_int(out, task.completed_at);
  key(out, "createdAt");
  write_int(out, task.created_at);
  key(out, "updatedAt");
  write_int(out, task.updated_at);
  key(out, "version");
  write_int(out, task.version);
  write_subtasks_field(out, task.subtasks);
  out += '}';
}

void write_notice_json(std::string& out, const Notice& notice) {
  out += '{';
  key(out, "id", true);
  write_json_string(out, notice.id);
  key(out, "taskId");
  write_json_string(out, notice.task_id);
  if (notice.task_title) {
    key(out, "taskTitle");
    write_json_string(out, *notice.task_title);
  }
  key(out, "kind");
  write_json_string(out, notice.kind);
  key(out, "emittedAt");
  write_int(out, notice.emitted_at);
  key(out, "message");
  write_json_string(out, notice.message);
  out += '}';
}

void write_reminder_minutes_field(std::string& out, const std::vector<std::int64_t>& minutes) {
  key(out, "reminderMinutes");
  write_array(out, minutes, write_int);
}

void write_preferences_json(std::string& out, const Preferences& p) {
  out += '{';
  key(out, "theme", true);
  write_json_string(out, p.theme);
  key(out, "fontScale");
  write_json_double(out, p.font_scale);
  key(out, "dyslexiaFont");
  write_bool(out, p.dyslexia_font);
  key(out, "calmMode");
  write_bool(out, p.calm_mode);
  key(out, "remindersEnabled");
  write_bool(out, p.reminders_enabled);
  key(out, "notificationsEnabled");
  write_bool(out, p.notifications_enabled);
  write_reminder_minutes_field(out, p.reminder_minutes);
  key(out, "dailyLimit");
  write_int(out, p.daily_limit);
  key(out, "hyperfocusUntil");
  write_optional_int(out, p.hyperfocus_until);
  key(out, "privacyMode");
  write_bool(out, p.privacy_mode);
  key(out, "quietStart");
  write_uint(out, p.quiet_start);
  key(out, "quietEnd");
  write_uint(out, p.quiet_end);
  key(out, "deadlineLeadMinutes");
  write_int(out, p.deadline_lead_minutes);
  key(out, "onboardingDone");
  write_bool(out, p.onboarding_done);
  key(out, "optionalWindow");
  write_bool(out, p.optional_window);
  key(out, "keepReminderBanner");
  write_bool(out, p.keep_reminder_banner);
  out += '}';
}

void write_snapshot_json(std::string& out, const Snapshot& snapshot) {
  out += '{';
  key(out, "tasks", true);
  write_array(out, snapshot.tasks, write_task_json);
  key(out, "preferences");
  write_preferences_json(out, snapshot.preferences);
  key(out, "notices");
  write_array(out, snapshot.notices, write_notice_json);
  key(out, "resumeTaskId");
  if (snapshot.resume_task_id) {
    write_json_string(out, *snapshot.resume_task_id);
  } else {
    out += "null";
  }
  out += '}';
}

void write_platform_status_json(std::string& out, const PlatformStatus& s) {
  out += '{';
  key(out, "autostartEnabled", true);
  write_bool(out, s.autostart_enabled);
  key(out, "trayAvailable");
  write_bool(out, s.tray_available);
  key(out, "shortcutAvailable");
  write_bool(out, s.shortcut_available);
  key(out, "notifications");
  write_json_string(out, s.notifications);
  key(out, "doNotDisturb");
  write_json_string(out, s.do_not_disturb);
  key(out, "fullscreen");
  write_json_string(out, s.fullscreen);
  key(out, "dataDir");
  write_json_string(out, s.data_dir);
  out += '}';
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  write_json_string(out, text);
  return out;
}

std::string snapshot_json(const Snapshot& snapshot) {
  // One allocation for the whole text instead of a dozen regrowths of a large answer.
  std::size_t estimate = 1024;
  for (const Task& task : snapshot.tasks) {
    estimate += 300 + task.title.size() + task.note.size();
    for (const Subtask& step : task.subtasks) {
      estimate += 170 + step.title.size();
    }
  }
  std::string out;
  out.reserve(estimate);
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
