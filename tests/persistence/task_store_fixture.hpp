#pragma once

// The store fixture with what the task operations' tests add to it: a dump of the whole file,
// tasks and events set up in one call, and inserts or commits broken on purpose.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/store.hpp"
#include "support/store_test.hpp"

namespace vantoli::testing {

inline constexpr Millis kNow = 1700000000000;
inline constexpr Millis kMinute = 60000;

class TaskStoreTest : public StoreTest {
protected:
  std::optional<Millis> int_value(const std::string& text) {
    const std::string v = value(text);
    if (v == "none" || v == "NULL") {
      return std::nullopt;
    }
    return std::stoll(v);
  }

  // The whole content of the file, to show that a failed operation left nothing behind.
  std::string dump() {
    std::string out;
    for (const char* table : {"tasks", "subtasks", "preferences", "reminder_state",
                              "reminder_events", "session_state"}) {
      out += table;
      out += ":";
      sqlite3_stmt* stmt = nullptr;
      const std::string text = std::string("SELECT * FROM ") + table + " ORDER BY 1";
      EXPECT_EQ(sqlite3_prepare_v2(db(), text.c_str(), -1, &stmt, nullptr), SQLITE_OK);
      while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* v = sqlite3_column_text(stmt, i);
          out += v ? reinterpret_cast<const char*>(v) : "NULL";
          out += "|";
        }
        out += ";";
      }
      sqlite3_finalize(stmt);
      out += "\n";
    }
    return out;
  }

  std::string create(const std::string& title, std::vector<std::string> steps = {},
                     std::optional<Millis> due = std::nullopt, Millis now = kNow) {
    auto snapshot = store().create_task({title, "", due, std::move(steps)}, now);
    EXPECT_TRUE(snapshot) << snapshot.error();
    return value("SELECT id FROM tasks WHERE title = '" + title + "'");
  }

  std::int64_t version(const std::string& task_id) {
    return int_value("SELECT version FROM tasks WHERE id = '" + task_id + "'").value_or(-1);
  }

  std::string status(const std::string& task_id) {
    return value("SELECT status FROM tasks WHERE id = '" + task_id + "'");
  }

  void start(const std::string& task_id, Millis now = kNow) {
    auto snapshot = store().transition_task(task_id, version(task_id), "start", true, now);
    ASSERT_TRUE(snapshot) << snapshot.error();
  }

  void add_event(const std::string& id, const std::string& task_id,
                 const std::string& kind = "stage_1", const std::string& response = "NULL",
                 Millis emitted_at = kNow - 1000) {
    exec("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, response, "
         "day_key) VALUES ('" +
         id + "', '" + task_id + "', '" + kind + "', " + std::to_string(emitted_at) + ", " +
         std::to_string(emitted_at) + ", " + response + ", '2023-11-14')");
  }

  std::string response_of(const std::string& event_id) {
    return value("SELECT response FROM reminder_events WHERE id = '" + event_id + "'");
  }

  // Makes every insert into the table fail when the condition holds, to break an operation
  // half-way through.
  void fail_inserts(const std::string& table, const std::string& condition) {
    exec("CREATE TRIGGER fail_" + table + " BEFORE INSERT ON " + table + " WHEN " + condition +
         " BEGIN SELECT RAISE(ABORT, 'broken'); END");
  }

  void store_unreadable_preferences() {
    exec("INSERT INTO preferences (key, value, updated_at) VALUES ('settings', 'nope', 0)");
  }

  // Every COMMIT turns into a rollback while the hook is on.
  void fail_commits() {
    sqlite3_commit_hook(
        db(), [](void*) { return 1; }, nullptr);
  }
};

inline const Task* find_task(const Snapshot& snapshot, const std::string& id) {
  for (const Task& task : snapshot.tasks) {
    if (task.id == id) {
      return &task;
    }
  }
  return nullptr;
}

} // namespace vantoli::testing
