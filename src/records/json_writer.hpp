#pragma once

// Compact JSON text of the records: keys in the order of the records' tables (fields.hpp),
// absent values as null (except a notice's missing title, whose key is left out). Each writer
// appends to `out`. Texts the core checked on their way in are copied; a file path and the
// texts given to write_json_string are written with each ill-formed UTF-8 sequence as U+FFFD.

#include <string>
#include <string_view>

#include "records/records.hpp"

namespace vantoli {

void write_json_string(std::string& out, std::string_view text);
void write_task_status(std::string& out, TaskStatus status);
void write_subtask_json(std::string& out, const Subtask& subtask);
void write_subtasks_field(std::string& out, const std::vector<Subtask>& subtasks);
void write_task_json(std::string& out, const Task& task);
void write_notice_json(std::string& out, const Notice& notice);
void write_reminder_minutes_field(std::string& out, const std::vector<std::int64_t>& minutes);
void write_preferences_json(std::string& out, const Preferences& preferences);
void write_snapshot_json(std::string& out, const Snapshot& snapshot);
void write_platform_status_json(std::string& out, const PlatformStatus& status);

// Shortest decimal that reads back to the same double, with ".0" for whole numbers; null when
// not finite.
void write_json_double(std::string& out, double value);

// Convenience forms returning a fresh text.
std::string json_string(std::string_view text);
std::string snapshot_json(const Snapshot& snapshot);
std::string notice_json(const Notice& notice);
std::string preferences_json(const Preferences& preferences);
std::string platform_status_json(const PlatformStatus& status);

} // namespace vantoli
