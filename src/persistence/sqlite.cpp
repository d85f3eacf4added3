/*
 * Implements the SQLite wrappers: statement ownership with finalisation on destruction and
 * move-assignment, and typed binding and column reading that turn every failure into the single
 * database message. It also provides a per-connection cache of persistent statements and the batch
 * and rollback helpers that in_transaction uses. A Statement holds no connection pointer; each
 * call acts directly on the sqlite3_stmt it owns.
 */
#include "persistence/sqlite.hpp"

namespace vantoli {

// The code is ignored, so every error yields the same text.
std::string map_store_error(int /*sqlite_code*/) {
  return std::string(kDatabaseUnavailable);
}

namespace sql {

void ConnectionCloser::operator()(sqlite3* db) const noexcept {
  sqlite3_close_v2(db);
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view text, unsigned flags) {
  sqlite3_stmt* stmt = nullptr;
  // The byte length is passed, so the text need not be NUL-terminated; the tail pointer is not
  // requested, so only the first statement of the text is prepared.
  int rc =
      sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()), flags, &stmt, nullptr);
  // A text with only whitespace or comments gives SQLITE_OK with a null statement, and that is
  // treated as a failure too; finalising a null statement does nothing.
  if (rc != SQLITE_OK || stmt == nullptr) {
    sqlite3_finalize(stmt);
    return fail_db();
  }
  return Statement(stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Self-move guard: without it the handle would be finalised and then kept.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

namespace {
Status check(int rc) {
  if (rc != SQLITE_OK) {
    return fail_db();
  }
  return {};
}
} // namespace

Status Statement::bind_text(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string may go away right after
  // binding.
  return check(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind_int64(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_null(int index) {
  return check(sqlite3_bind_null(stmt_, index));
}

Status Statement::bind_optional_int64(int index, const std::optional<std::int64_t>& value) {
  // An empty optional binds NULL.
  return value ? bind_int64(index, *value) : bind_null(index);
}

Status Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // Any other code, such as busy or a constraint violation, is a failure.
  return fail_db();
}

Status Statement::run() {
  // Keeps stepping, so a statement that does return rows is driven past them to completion.
  for (;;) {
    auto row = step();
    if (!row) {
      return fail_db();
    }
    if (!*row) {
      return {};
    }
  }
}

Status Statement::reset() {
  // The error of a previous step is reported again by reset; the caller has seen it already.
  sqlite3_reset(stmt_);
  // Bindings are cleared, so a parameter not bound again runs as NULL.
  return check(sqlite3_clear_bindings(stmt_));
}

int Statement::column_type(int index) const {
  return sqlite3_column_type(stmt_, index);
}

Result<std::string> Statement::column_text(int index) const {
  // Strict storage-class check: an integer or NULL in this column fails instead of being
  // converted.
  if (column_type(index) != SQLITE_TEXT) {
    return fail_db();
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  if (text == nullptr) {
    return fail_db(); // out of memory while converting
  }
  // The length comes from column_bytes, read after column_text so it matches the converted text,
  // which keeps embedded NUL bytes.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

Result<std::int64_t> Statement::column_int64(int index) const {
  if (column_type(index) != SQLITE_INTEGER) {
    return fail_db();
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
  // NULL gives an empty optional; any other non-text class still fails.
  if (column_is_null(index)) {
    return std::optional<std::string>();
  }
  auto text = column_text(index);
  if (!text) {
    return fail(std::move(text.error()));
  }
  return std::optional<std::string>(std::move(*text));
}

Result<std::optional<std::int64_t>> Statement::column_optional_int64(int index) const {
  if (column_is_null(index)) {
    return std::optional<std::int64_t>();
  }
  auto value = column_int64(index);
  if (!value) {
    return fail(std::move(value.error()));
  }
  return std::optional<std::int64_t>(*value);
}

Result<Statement*> StatementCache::get(sqlite3* db, const char* text) {
  // Switching connections finalises every kept statement before anything is prepared for the new
  // one.
  if (db != db_) {
    entries_.clear();
    db_ = db;
  }
  for (auto& [key, statement] : entries_) {
    // Matched by pointer, so the same SQL in another buffer gets its own entry.
    if (key == text) {
      if (!statement.reset()) {
        return fail_db();
      }
      return &statement;
    }
  }
  auto prepared = Statement::prepare(db, text, SQLITE_PREPARE_PERSISTENT);
  if (!prepared) {
    return fail(std::move(prepared.error()));
  }
  // The returned pointer stays valid only until the next insertion or connection switch, since
  // growing the vector can relocate entries.
  entries_.emplace_back(text, std::move(*prepared));
  return &entries_.back().second;
}

Status exec(sqlite3* db, const char* text) {
  char* error = nullptr;
  int rc = sqlite3_exec(db, text, nullptr, nullptr, &error);
  // The error text is freed unread; only the return code matters.
  sqlite3_free(error);
  return check(rc);
}

void rollback_if_active(sqlite3* db) noexcept {
  // Autocommit off means a transaction is still open on this connection.
  if (db != nullptr && sqlite3_get_autocommit(db) == 0) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

} // namespace sql
} // namespace vantoli
