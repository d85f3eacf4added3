#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <system_error>

#include "persistence/store.hpp"

namespace vantoli {

namespace {

// Version 1 of the schema, in its fixed order. Plain CREATE statements: a file of version 0
// that already holds one of these objects is refused rather than silently adopted.
constexpr const char* kSchema = R"sql(
CREATE TABLE tasks (
  id TEXT PRIMARY KEY NOT NULL,
  title TEXT NOT NULL CHECK(length(trim(title)) BETWEEN 1 AND 240),
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL CHECK(status IN ('todo','in_progress','paused','done')),
  due_at INTEGER,
  started_at INTEGER,
  paused_at INTEGER,
  completed_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  version INTEGER NOT NULL DEFAULT 1 CHECK(version >= 1),
  deadline_notified_at INTEGER
);
CREATE UNIQUE INDEX one_active_task ON tasks(status) WHERE status = 'in_progress';
CREATE INDEX tasks_due ON tasks(due_at) WHERE status <> 'done';
CREATE TABLE subtasks (
  id TEXT PRIMARY KEY NOT NULL,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  position INTEGER NOT NULL,
  is_done INTEGER NOT NULL DEFAULT 0 CHECK(is_done IN (0,1)),
  completed_at INTEGER,
  UNIQUE(task_id, position)
);
CREATE TABLE preferences (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE reminder_state (
  task_id TEXT PRIMARY KEY NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  stage INTEGER NOT NULL DEFAULT 0 CHECK(stage BETWEEN 0 AND 3),
  next_due_at INTEGER,
  last_interaction_at INTEGER NOT NULL,
  snooze_until INTEGER,
  daily_count INTEGER NOT NULL DEFAULT 0,
  day_key TEXT NOT NULL DEFAULT '',
  last_sent_at INTEGER
);
CREATE TABLE reminder_events (
  id TEXT PRIMARY KEY NOT NULL,
  task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  scheduled_at INTEGER NOT NULL,
  emitted_at INTEGER NOT NULL,
  response TEXT,
  day_key TEXT NOT NULL,
  metadata TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX reminder_events_day ON reminder_events(day_key);
CREATE INDEX reminder_events_open ON reminder_events(task_id) WHERE response IS NULL;
CREATE TABLE session_state (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL
);
)sql";

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);

// The database holds the user's own notes: a new file is readable by its owner only. SQLite
// gives its WAL and shared-memory files the mode of the database file.
bool create_private_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

std::unexpected<std::string> fail_with(std::string_view message) {
  return fail(std::string(message));
}

} // namespace

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::filesystem::path instance_lock_path(const std::filesystem::path& database) {
  std::filesystem::path lock = database;
  lock += ".lock";
  return lock;
}

Result<InstanceLock> lock_instance(const std::filesystem::path& path) {
  // Never through a link planted in the folder; an open descriptor is not inherited by the
  // programs the process starts.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return fail_db();
  }
  InstanceLock lock(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return fail_db();
  }
  // flock, not fcntl: its lock belongs to the open file, so it holds against a second store of
  // the same process too, and SQLite's own fcntl locks on the database never meet it.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    return fail_db();
  }
  return lock;
}

Result<std::int64_t> read_schema_version(sqlite3* db) {
  auto stmt = sql::Statement::prepare(db, "PRAGMA user_version");
  if (!stmt) {
    return fail_db();
  }
  auto row = stmt->step();
  if (!row || !*row) {
    return fail_db();
  }
  return stmt->column_int64(0);
}

Result<Store> open_store(const std::filesystem::path& path) {
  // An absolute path never reads as a URI, whatever the URI flag allows.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec || absolute.empty()) {
    return fail_db();
  }
  const std::string& text = absolute.native();
  if (text.find('\0') != std::string::npos) {
    return fail_db();
  }
  // Before any file is touched: a second start on the same folder changes nothing.
  auto lock = lock_instance(instance_lock_path(absolute));
  if (!lock) {
    return fail(std::move(lock.error()));
  }
  if (!create_private_file(text)) {
    return fail_db();
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(text.c_str(), &raw, kOpenFlags, nullptr);
  sql::Connection connection(raw);
  if (rc != SQLITE_OK || raw == nullptr) {
    return fail_db();
  }
  // SQLite falls back to reading a file it may not write, and its first read of a WAL database
  // then makes the -wal and -shm files with the database's read-only mode: files that would
  // refuse every later start, even once the database is writable again. The open has only
  // opened the file so far, so refusing here leaves nothing behind.
  if (sqlite3_db_readonly(raw, "main") != 0) {
    return fail_db();
  }
  auto store = init_store(std::move(connection));
  if (store) {
    store->lock = std::move(*lock);
  }
  return store;
}

Result<Store> init_store(sql::Connection connection) {
  // Every early return drops `connection`, which closes it.
  sqlite3* db = connection.get();
  if (db == nullptr) {
    return fail_db();
  }
  if (sqlite3_busy_timeout(db, 5000) != SQLITE_OK) {
    return fail_db();
  }
  // The journal mode is recorded in the file, so it is switched only once the checks below
  // have accepted the file: a damaged or newer file is refused without a byte changed.
  if (!sql::exec(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;")) {
    return fail_db();
  }
  {
    auto check = sql::Statement::prepare(db, "PRAGMA quick_check");
    if (!check) {
      return fail_db();
    }
    auto row = check->step();
    if (!row || !*row) {
      return fail_db();
    }
    auto verdict = check->column_text(0);
    if (!verdict) {
      return fail_db();
    }
    if (*verdict != "ok") {
      return fail_with(kDatabaseNeedsRepair);
    }
  }

  auto prepared = sql::in_transaction(db, [&]() -> Status {
    auto version = read_schema_version(db);
    if (!version) {
      return fail_db();
    }
    if (*version == 0) {
      if (!sql::exec(db, kSchema) || !sql::exec(db, "PRAGMA user_version = 1")) {
        return fail_db();
      }
    } else if (*version > kSchemaVersion) {
      return fail_with(kDatabaseTooNew);
    }
    // 1, or a negative version: the file is used as it is.
    return {};
  });
  if (!prepared) {
    return fail(std::move(prepared.error()));
  }
  // The mode reached is not checked; a file that cannot take it still works.
  if (!sql::exec(db, "PRAGMA journal_mode=WAL")) {
    return fail_db();
  }

  Store store;
  store.connection = std::move(connection);
  return store;
}

std::string new_id() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

} // namespace vantoli
