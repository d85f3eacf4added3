/*
 * Tests open_store and the SQL helpers on real SQLite files in temporary folders. A new file gets
 * schema version 1, the WAL journal, FULL sync, foreign keys and mode 0600 on the database and its
 * journal files. Files it cannot use are refused with a fixed message and left byte-for-byte
 * unchanged: a newer user_version, a file that is not a database, a version-zero file already
 * holding a schema table, or a damaged page. The Schema tests go through StoreTest's db() to check
 * the table constraints and cascades, and sql::in_transaction is checked for commit, body failure,
 * failing COMMIT, nested BEGIN and exceptions. The column readers and new_id are covered too.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "persistence/store.hpp"
#include "support/store_test.hpp"
#include "support/temp_dir.hpp"

namespace vantoli {
namespace {

// Reads the whole file, so a comparison catches any byte the opener might have written.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Builds a file with a plain connection, the way another program (or a newer Vantoli) would.
// The connection is closed before the test opens the file.
void make_raw_database(const std::filesystem::path& path, const std::string& script,
                       bool wal = true) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string all = (wal ? "PRAGMA journal_mode=WAL;" : "") + script;
  char* error = nullptr;
  int rc = sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  // Closing before the assertion keeps a failing script from leaving the file open, because the
  // ASSERT returns early.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::int64_t query_int(sqlite3* db, const char* text) {
  auto stmt = sql::Statement::prepare(db, text);
  EXPECT_TRUE(stmt);
  auto row = stmt->step();
  EXPECT_TRUE(row && *row);
  // The -999 sentinel makes a missing or non-integer column fail the comparison instead of
  // throwing.
  return stmt->column_int64(0).value_or(-999);
}

Status run(sqlite3* db, const std::string& text) {
  return sql::exec(db, text.c_str());
}

const std::string kUnavailable(kDatabaseUnavailable);

TEST(OpenStore, NewFileGetsTheSchemaAtVersionOneAndKeepsItsDataOnReopen) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  {
    auto store = open_store(path);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(read_schema_version(store->db()).value(), 1);
    // A fresh store has no saved tick time, no task to resume and no purge day key yet.
    EXPECT_FALSE(store->last_tick_at || store->resume_task_id || store->last_purge_day_key);
    EXPECT_FALSE(store->resume_pending);

    // The ten objects, in the order of the batch.
    std::vector<std::string> names;
    // Ordering by rowid gives the order in which the schema batch created its objects; sqlite_
    // internal objects are excluded.
    auto stmt = sql::Statement::prepare(
        store->db(),
        "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    ASSERT_TRUE(stmt);
    while (stmt->step().value()) {
      names.push_back(stmt->column_text(0).value());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"tasks", "one_active_task", "tasks_due", "subtasks",
                                               "preferences", "reminder_state", "reminder_events",
                                               "reminder_events_day", "reminder_events_open",
                                               "session_state"}));
    EXPECT_EQ(query_int(store->db(), "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(query_int(store->db(), "PRAGMA synchronous"), 2); // FULL
    auto mode = sql::Statement::prepare(store->db(), "PRAGMA journal_mode");
    ASSERT_TRUE(mode && mode->step().value());
    EXPECT_EQ(mode->column_text(0).value(), "wal");
    // The write ensures the -wal and -shm files exist, so their modes can be checked below.
    EXPECT_TRUE(run(store->db(), "INSERT INTO tasks (id, title, status, created_at, updated_at) "
                                 "VALUES ('a', 'Lire', 'todo', 1, 1)"));
    // The journal files beside it take the database's private mode.
    for (const char* suffix : {"-wal", "-shm"}) {
      struct stat side {};
      ASSERT_EQ(::stat((path.native() + suffix).c_str(), &side), 0) << suffix;
      EXPECT_EQ(side.st_mode & 0777, 0600u) << suffix;
    }
  }
  // Checked after the store scope ends, on the file as it is left once the connection is closed.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto again = open_store(path);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(read_schema_version(again->db()).value(), 1);
  EXPECT_EQ(query_int(again->db(), "SELECT count(*) FROM tasks"), 1);
}

TEST(OpenStore, ARelativePathIsMadeAbsolute) {
  testing::TempDir dir;
  auto previous = std::filesystem::current_path();
  // The working folder is switched so the relative name lands in the temporary folder. It is
  // restored before any ASSERT can return early and leave it changed.
  std::filesystem::current_path(dir.path());
  // Read as a URI this would name an in-memory database.
  auto store = open_store("file:memdb?mode=memory");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(store) << store.error();
  // The file exists on disk under the literal name, showing the path was not read as a URI.
  EXPECT_TRUE(std::filesystem::exists(dir.file("file:memdb?mode=memory")));
}

TEST(OpenStore, UnopenablePathIsUnavailable) {
  testing::TempDir dir;
  EXPECT_EQ(open_store(dir.file("missing-folder") / "vantoli.sqlite3").error(), kUnavailable);
  EXPECT_EQ(open_store(dir.path()).error(), kUnavailable); // a folder
  // An embedded NUL byte cannot form a valid path and must be refused like a missing folder.
  EXPECT_EQ(open_store(std::string("a\0b", 3)).error(), kUnavailable);
}

struct RefusedFile {
  const char* name;
  std::string script; // run on a fresh raw database; empty: the file is written by `bytes`
  std::string bytes;
  std::string_view message;
  // Lets a refused-file case build its raw database with a rollback journal instead of WAL.
  bool wal = true;
};

class OpenRefused : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(OpenRefused, IsRefusedWithItsMessageAndLeftUnchanged) {
  const RefusedFile& c = GetParam();
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  if (c.script.empty()) {
    write_bytes(path, c.bytes);
  } else {
    make_raw_database(path, c.script, c.wal);
  }
  // Snapshot of the exact bytes before the open, to show that a refused open wrote nothing.
  const std::string before = read_bytes(path);

  auto store = open_store(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), c.message);
  EXPECT_EQ(read_bytes(path), before);
}

std::string random_bytes() {
  std::string bytes;
  // Fixed seed and linear congruential step, so the 8192 bytes are the same on every run. Each
  // byte is taken from bits 16 and up of the state.
  std::uint32_t x = 12345;
  for (int i = 0; i < 8192; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 16));
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenRefused,
    ::testing::Values(
        RefusedFile{"NewerVersion", "CREATE TABLE tasks (id TEXT); PRAGMA user_version=2;", "",
                    kDatabaseTooNew},
        RefusedFile{"MuchNewerVersion", "PRAGMA user_version=77;", "", kDatabaseTooNew},
        RefusedFile{"NewerVersionWithRollbackJournal", "PRAGMA user_version=2;", "",
                    kDatabaseTooNew, false},
        RefusedFile{"VersionZeroWithATableOfTheSchema", "CREATE TABLE subtasks (x INTEGER);", "",
                    kDatabaseUnavailable},
        RefusedFile{"NotADatabase", "", random_bytes(), kDatabaseUnavailable},
        RefusedFile{"TextFile", "", "Bonjour, ceci n'est pas une base.\n", kDatabaseUnavailable}),
    [](const auto& info) { return std::string(info.param.name); });

class DamagedFile : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedFile, GetsTheRepairMessageAndIsLeftUnchanged) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  // Garbage in one page of a table: the file header and the schema still read, so only the
  // quick check finds the damage.
  make_raw_database(path,
                    "PRAGMA page_size=4096;"
                    "CREATE TABLE t (x INTEGER);"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                    "WHERE i < 2000) INSERT INTO t SELECT i FROM n;"
                    "CREATE INDEX t_x ON t(x);",
                    GetParam());
  {
    std::string bytes = read_bytes(path);
    // More than three pages of 4096 bytes guarantees that the second page, which is overwritten
    // below, is inside the file.
    ASSERT_GT(bytes.size(), 3u * 4096);
    // Overwrites 56 bytes starting 8 bytes into the second page. Page one, which holds the file
    // header and the schema, stays readable.
    for (std::size_t i = 4096 + 8; i < 4096 + 64; ++i) {
      bytes[i] = '\xff';
    }
    write_bytes(path, bytes);
  }
  const std::string before = read_bytes(path);

  auto store = open_store(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), kDatabaseNeedsRepair);
  EXPECT_EQ(read_bytes(path), before);
}

// The damage must be found and left in place whether the raw file used WAL or a rollback journal.
INSTANTIATE_TEST_SUITE_P(JournalModes, DamagedFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wal" : "RollbackJournal"; });

// A negative version is neither newer nor zero. The file opens, no schema is created, and loading
// a snapshot then fails as unavailable.
TEST(OpenStore, NegativeVersionIsUsedAsItIs) {
  testing::TempDir dir;
  auto path = dir.file("vantoli.sqlite3");
  make_raw_database(path, "PRAGMA user_version=-1;");
  auto store = open_store(path);
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(read_schema_version(store->db()).value(), -1);
  EXPECT_EQ(query_int(store->db(), "SELECT count(*) FROM sqlite_master"), 0);
  EXPECT_EQ(load_snapshot(*store).error(), kUnavailable);
}

class Schema : public testing::StoreTest {
protected:
  // Builds the SQL by concatenation, so ids and statuses must be plain quote-free literals.
  void add_task(const std::string& id, const std::string& status) {
    ASSERT_TRUE(
        run(db(), "INSERT INTO tasks (id, title, status, created_at, updated_at) VALUES ('" + id +
                      "', 'T', '" + status + "', 1, 1)"));
  }
};

TEST_F(Schema, AtMostOneTaskInProgress) {
  add_task("a", "in_progress");
  add_task("b", "paused");
  // A second row may not become in_progress by UPDATE or by INSERT while row a is in progress.
  EXPECT_FALSE(run(db(), "UPDATE tasks SET status = 'in_progress' WHERE id = 'b'"));
  EXPECT_FALSE(run(db(), "INSERT INTO tasks (id, title, status, created_at, updated_at) "
                         "VALUES ('c', 'T', 'in_progress', 1, 1)"));
}

TEST_F(Schema, DeletingATaskTakesItsStepsStateAndEvents) {
  add_task("a", "todo");
  add_task("b", "todo");
  for (const char* task : {"a", "b"}) {
    std::string t(task);
    ASSERT_TRUE(run(db(), "INSERT INTO subtasks (id, task_id, title, position) VALUES ('s" + t +
                              "', '" + t + "', 'S', 0)"));
    ASSERT_TRUE(run(db(), "INSERT INTO reminder_state (task_id, last_interaction_at) VALUES ('" +
                              t + "', 1)"));
    ASSERT_TRUE(run(db(), "INSERT INTO reminder_events (id, task_id, kind, scheduled_at, "
                          "emitted_at, day_key) VALUES ('e" +
                              t + "', '" + t + "', 'stage_1', 1, 1, '2026-01-01')"));
  }
  // Deleting task a cascades to its subtask, reminder state and reminder event, while task b's
  // rows are kept, leaving one row in each table.
  ASSERT_TRUE(run(db(), "DELETE FROM tasks WHERE id = 'a'"));
  for (const char* table : {"subtasks", "reminder_state", "reminder_events"}) {
    EXPECT_EQ(query_int(db(), (std::string("SELECT count(*) FROM ") + table).c_str()), 1) << table;
  }
}

TEST_F(Schema, RefusesValuesOutsideItsChecks) {
  add_task("a", "todo");
  // The title limit counts only the text between the surrounding spaces: 241 x characters are
  // refused, while 240 (line below) pass even with two spaces on each side.
  const std::string long_title = "  " + std::string(241, 'x') + "  ";
  // The refused rows cover, in order: is_done 2, version 0, an over-long title, a blank title,
  // status in the wrong case, a subtask of a missing task, and reminder stage 4.
  for (const std::string& bad : {
           std::string("INSERT INTO subtasks (id, task_id, title, position, is_done) "
                       "VALUES ('s', 'a', 'S', 0, 2)"),
           std::string("INSERT INTO tasks (id, title, status, created_at, updated_at, version) "
                       "VALUES ('b', 'T', 'todo', 1, 1, 0)"),
           "INSERT INTO tasks (id, title, status, created_at, updated_at) VALUES ('c', '" +
               long_title + "', 'todo', 1, 1)",
           std::string("INSERT INTO tasks (id, title, status, created_at, updated_at) "
                       "VALUES ('d', '   ', 'todo', 1, 1)"),
           std::string("INSERT INTO tasks (id, title, status, created_at, updated_at) "
                       "VALUES ('e', 'T', 'Todo', 1, 1)"),
           std::string("INSERT INTO subtasks (id, task_id, title, position) "
                       "VALUES ('s', 'missing', 'S', 0)"),
           std::string("INSERT INTO reminder_state (task_id, stage, last_interaction_at) "
                       "VALUES ('a', 4, 1)"),
       }) {
    EXPECT_FALSE(run(db(), bad)) << bad;
  }
  const std::string max_title = "  " + std::string(240, 'x') + "  ";
  EXPECT_TRUE(run(db(), "INSERT INTO tasks (id, title, status, created_at, updated_at) "
                        "VALUES ('f', '" +
                            max_title + "', 'todo', 1, 1)"));
}

TEST_F(Schema, TransactionCommitsTheBodyOrLeavesNothing) {
  add_task("a", "todo");
  auto rename = [&](const char* title) {
    return run(db(), std::string("UPDATE tasks SET title = '") + title + "' WHERE id = 'a'");
  };
  auto title = [&] {
    auto stmt = sql::Statement::prepare(db(), "SELECT title FROM tasks WHERE id = 'a'");
    EXPECT_TRUE(stmt->step().value());
    return stmt->column_text(0).value();
  };

  // A successful body's value, 7 here, is returned, and its write is committed.
  auto ok = sql::in_transaction(db(), [&]() -> Result<int> {
    if (!rename("Un")) {
      return fail_db();
    }
    return 7;
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 7);
  EXPECT_EQ(title(), "Un");

  // The body's own message is answered and its writes are rolled back.
  auto own = sql::in_transaction(db(), [&]() -> Status {
    EXPECT_TRUE(rename("Deux"));
    return fail("Message de l'opération.");
  });
  EXPECT_EQ(own.error(), "Message de l'opération.");
  EXPECT_EQ(title(), "Un");
  EXPECT_NE(sqlite3_get_autocommit(db()), 0);

  // A failing COMMIT (a foreign key checked only at commit) rolls back too.
  auto commit = sql::in_transaction(db(), [&]() -> Status {
    EXPECT_TRUE(run(db(), "PRAGMA defer_foreign_keys=ON"));
    EXPECT_TRUE(rename("Trois"));
    return run(db(), "INSERT INTO subtasks (id, task_id, title, position) "
                     "VALUES ('s', 'missing', 'S', 0)");
  });
  EXPECT_EQ(commit.error(), kUnavailable);
  EXPECT_EQ(title(), "Un");
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM subtasks"), 0);
  EXPECT_NE(sqlite3_get_autocommit(db()), 0);

  // BEGIN inside an open transaction fails: the unavailable message, and nothing stays open.
  ASSERT_TRUE(run(db(), "BEGIN"));
  auto nested = sql::in_transaction(db(), [&]() -> Status { return {}; });
  EXPECT_EQ(nested.error(), kUnavailable);
  EXPECT_NE(sqlite3_get_autocommit(db()), 0);
}

TEST_F(Schema, TransactionRollsBackWhenTheBodyThrows) {
  add_task("a", "todo");
  // The exception passes through to the caller after the rollback, so the deleted row is back and
  // no transaction remains open.
  EXPECT_THROW(sql::in_transaction(db(),
                                   [&]() -> Status {
                                     EXPECT_TRUE(run(db(), "DELETE FROM tasks"));
                                     throw std::runtime_error("boom");
                                   }),
               std::runtime_error);
  EXPECT_NE(sqlite3_get_autocommit(db()), 0);
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM tasks"), 1);
}

// Each reader accepts only its own storage class. The optional readers accept NULL, but still
// refuse a float. A malformed statement fails to prepare.
TEST_F(Schema, StatementReadersRefuseAnotherStorageClass) {
  auto stmt = sql::Statement::prepare(db(), "SELECT 'texte', 5, NULL, 1.5");
  ASSERT_TRUE(stmt && stmt->step().value());
  EXPECT_EQ(stmt->column_text(0).value(), "texte");
  EXPECT_FALSE(stmt->column_int64(0));
  EXPECT_EQ(stmt->column_int64(1).value(), 5);
  EXPECT_FALSE(stmt->column_text(1));
  EXPECT_EQ(stmt->column_optional_int64(2).value(), std::nullopt);
  EXPECT_EQ(stmt->column_optional_text(2).value(), std::nullopt);
  EXPECT_FALSE(stmt->column_int64(2));
  EXPECT_FALSE(stmt->column_optional_int64(3));
  EXPECT_FALSE(sql::Statement::prepare(db(), "SELEC nothing"));
}

TEST(NewId, IsALowerCaseVersionFourUuid) {
  std::string a = new_id();
  std::string b = new_id();
  EXPECT_NE(a, b);
  // 36 characters: 32 lower-case hex digits plus hyphens at positions 8, 13, 18 and 23.
  ASSERT_EQ(a.size(), 36u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(a[i])) || (a[i] >= 'a' && a[i] <= 'f'))
          << a;
    }
  }
  // Position 14 holds the version digit 4. Position 19 holds the variant digit, which must be 8,
  // 9, a or b.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
}

} // namespace
} // namespace vantoli
