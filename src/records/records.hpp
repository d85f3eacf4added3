#pragma once

// The plain records that cross between the core and the interface. Their JSON form is in
// json_writer.hpp and json_readers.hpp, following the tables of fields.hpp; how they are built
// belongs to the store and the desktop side.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli {

using Millis = std::int64_t;

// 9999-12-31 23:59:59.000 UTC: the latest time the system accepts.
inline constexpr Millis kMaxTime = 253402300799000;

enum class TaskStatus { Todo = 0, InProgress = 1, Paused = 2, Done = 3 };

// "todo", "in_progress", "paused", "done".
std::string_view task_status_text(TaskStatus status);

struct Subtask {
  std::string id;
  std::string task_id;
  std::string title;
  std::int64_t position = 0;
  bool is_done = false;
  std::optional<Millis> completed_at;
};

struct Task {
  std::string id;
  std::string title;
  std::string note;
  TaskStatus status = TaskStatus::Todo;
  std::optional<Millis> due_at;
  std::optional<Millis> started_at;
  std::optional<Millis> paused_at;
  std::optional<Millis> completed_at;
  Millis created_at = 0;
  Millis updated_at = 0;
  std::int64_t version = 1;
  std::vector<Subtask> subtasks;
};

struct Notice {
  std::string id;
  std::string task_id;
  std::optional<std::string> task_title; // absent under privacy mode: the key is left out
  std::string kind;
  Millis emitted_at = 0;
  std::string message;
};

struct Preferences {
  std::string theme = "system";
  double font_scale = 1.0;
  bool dyslexia_font = false;
  bool calm_mode = false;
  bool reminders_enabled = true;
  bool notifications_enabled = false;
  std::vector<std::int64_t> reminder_minutes{20, 10, 10, 30};
  std::int64_t daily_limit = 12;
  std::optional<Millis> hyperfocus_until;
  bool privacy_mode = false;
  std::uint32_t quiet_start = 22;
  std::uint32_t quiet_end = 8;
  std::int64_t deadline_lead_minutes = 15;
  bool onboarding_done = false;
  bool optional_window = false;
  bool keep_reminder_banner = true;

  bool operator==(const Preferences&) const = default;
};

struct TaskInput {
  std::string title;
  std::string note;
  std::optional<Millis> due_at;
  std::vector<std::string> subtasks;
};

struct Snapshot {
  std::vector<Task> tasks;
  Preferences preferences;
  std::vector<Notice> notices;
  std::optional<std::string> resume_task_id;
};

struct PlatformStatus {
  bool autostart_enabled = false;
  bool tray_available = false;
  bool shortcut_available = false;
  std::string notifications;
  std::string do_not_disturb;
  std::string fullscreen;
  std::string data_dir;
};

} // namespace vantoli
