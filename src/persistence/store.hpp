#pragma once

// The task store: the one database connection of the process, the in-memory resume and
// tick fields, and every operation on them. The store reads no clock: each operation that
// writes a time takes it from its caller.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "persistence/sqlite.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

// Messages of the foundation (the unavailable message is in sqlite.hpp).
inline constexpr std::string_view kDatabaseNeedsRepair =
    "La base locale nécessite une réparation. Conservez le fichier et ses fichiers WAL avant "
    "toute intervention.";
inline constexpr std::string_view kDatabaseTooNew =
    "Cette base a été créée par une version plus récente de Vantoli. Installez la dernière "
    "version.";
inline constexpr std::string_view kSettingsUnreadable =
    "Les paramètres locaux sont illisibles. Conservez la base et contactez le support.";
inline constexpr std::string_view kSettingsInvalid =
    "Vérifiez les réglages : délais de 1 à 1 440 minutes, plafond de 1 à 100 et heures de 0 à "
    "23.";
inline constexpr std::string_view kSettingsNotWritable = "Impossible d'enregistrer les paramètres.";
inline constexpr std::string_view kUnknownTaskStatus =
    "État de tâche inconnu. Fermez Vantoli puis réessayez.";

inline constexpr std::int64_t kSchemaVersion = 1;

// An answer from a notification that was not applied: its message as the user reads it, and
// beside it whether the reminder was simply no longer current, which the desktop side does not
// report when the user only closed the notification.
struct AnswerFailure {
  enum class Kind { stale, other };
  Kind kind = Kind::other;
  std::string message;
};

// An advisory lock on a file beside the database, held by one store of one process at a time:
// two starts on one data folder never both run, whether or not a session bus joins them.
// Released when the descriptor closes, so a process that dies leaves nothing to clear.
class InstanceLock {
public:
  InstanceLock() = default;
  explicit InstanceLock(int fd) : fd_(fd) {}
  InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

private:
  int fd_ = -1;
};

// Takes the lock on `path` (created 0600), or gives the unavailable message when another store
// holds it or the file cannot be made.
Result<InstanceLock> lock_instance(const std::filesystem::path& path);

// The lock file of a database: its name with ".lock" after it.
std::filesystem::path instance_lock_path(const std::filesystem::path& database);

struct Store {
  // First, so that it is released last, once the connection has closed.
  InstanceLock lock;
  std::optional<Millis> last_tick_at;
  std::optional<std::string> resume_task_id;
  std::optional<std::string> last_purge_day_key;
  sql::Connection connection;
  sql::StatementCache statements;
  bool resume_pending = false;

  sqlite3* db() const { return connection.get(); }

  // Withdraws the resume offer.
  void clear_resume_offer() {
    resume_task_id.reset();
    resume_pending = false;
  }
  // Withdraws the resume offer when it names this task.
  void clear_resume_offer_for(std::string_view task_id) {
    if (resume_task_id && *resume_task_id == task_id) {
      clear_resume_offer();
    }
  }

  // Task editing (each answers the snapshot after its commit).
  Result<Snapshot> create_task(TaskInput input, Millis now);
  Result<Snapshot> update_task(std::string_view id, std::int64_t expected_version, TaskInput input,
                               Millis now);
  Result<Snapshot> delete_task(std::string_view id, std::int64_t expected_version);

  // Status moves: action is start, pause, complete or reopen.
  Result<Snapshot> transition_task(std::string_view id, std::int64_t expected_version,
                                   std::string_view action, bool confirm_switch, Millis now);

  // Steps, reminder answers, hyperfocus and settings.
  Result<Snapshot> set_subtask(std::string_view id, bool done, Millis now);
  Result<Snapshot> acknowledge_reminder(std::string_view task_id, std::int64_t minutes, Millis now);
  Result<Snapshot> dismiss_notice(std::string_view id);
  Result<Snapshot> set_hyperfocus(std::int64_t minutes, Millis now);
  Result<Snapshot> save_preferences(const Preferences& preferences, Millis now);
  // An answer given on a desktop notification: still_on, pause, complete or dismiss.
  std::expected<Snapshot, AnswerFailure>
  answer_native_reminder(std::string_view id, std::string_view answer, Millis now);
};

// Opening. The path is absolute; a new file is created 0600 with the schema. The store holds
// the database's instance lock; a database the process may only read is refused before SQLite
// makes any file beside it.
Result<Store> open_store(const std::filesystem::path& path);
// Prepares a freshly opened connection; on failure the connection is closed.
Result<Store> init_store(sql::Connection connection);
Result<std::int64_t> read_schema_version(sqlite3* db);

// A new random identifier: 36 lower-case characters.
std::string new_id();

// Preferences.
Preferences default_preferences();
Status validate_preferences(const Preferences& preferences);
// The failure text is a reader reason, never shown.
Result<Preferences> parse_preferences_json(std::string_view text);
// Opens no transaction; writers call it inside theirs.
Result<Preferences> load_preferences(sqlite3* db);
Status save_preferences_row(sqlite3* db, const Preferences& preferences, Millis now);

// Snapshot and the row readers.
struct DeadlineRow {
  std::string id;
  std::string title;
  Millis due_at = 0;
};

Result<Snapshot> load_snapshot(const Store& store);
Result<std::vector<Subtask>> load_subtasks(sqlite3* db, std::string_view task_id);
// Same, reusing a prepared step query (see kSubtasksQuery) that is re-bound per task.
Result<std::vector<Subtask>> load_subtasks(sql::Statement& query, std::string_view task_id);
std::optional<std::string> find_resume_task(const std::optional<std::string>& resume_task_id,
                                            const std::vector<Task>& tasks);

Result<Task> read_task_row(const sql::Statement& row);
Result<Subtask> read_subtask_row(const sql::Statement& row);
Result<Notice> read_notice_row(const sql::Statement& row, bool privacy_mode);
Result<DeadlineRow> read_deadline_row(const sql::Statement& row);

inline constexpr const char* kSubtasksQuery =
    "SELECT id, task_id, title, position, is_done, completed_at FROM subtasks "
    "WHERE task_id = ?1 ORDER BY position, id";

Result<TaskStatus> parse_task_status(std::string_view text);
// The stored status text; an empty optional when the task does not exist.
Result<std::optional<std::string>> query_task_status(sqlite3* db, std::string_view task_id);
// The task in progress; an empty optional when there is none.
Result<std::optional<std::string>> query_active_task_id(sqlite3* db);

// Records which task to offer for resuming; writes without a transaction.
Status mark_resume(Store& store, Millis now);

// Used inside the caller's open transaction.
// The task's current status, once its version matches.
Result<TaskStatus> check_task_version(sqlite3* db, std::string_view task_id,
                                      std::int64_t expected_version);
// Arming and closing a task's reminder: persistence/reminder_state.hpp.

} // namespace vantoli
