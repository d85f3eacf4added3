#pragma once

// Small RAII helpers over the SQLite C interface. Every failure comes back as the
// database-unavailable message: the cause is never shown to the user, so there is nothing to
// carry further.

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kDatabaseUnavailable =
    "La base locale est indisponible. Fermez les autres instances de Vantoli et réessayez. Ne "
    "supprimez pas vos données.";

// Any database error, whatever its code, reaches the user as the one unavailable message.
std::string map_store_error(int sqlite_code = SQLITE_ERROR);

inline std::unexpected<std::string> fail_db() {
  return fail(map_store_error());
}

namespace sql {

struct ConnectionCloser {
  void operator()(sqlite3* db) const noexcept;
};
// Owns one open connection. Closing it while statements remain defers the close until the
// last of them is finalised, so the order in which owners go does not matter.
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// One prepared statement, finalised when it goes out of scope. Parameters are 1-based,
// columns 0-based, as in SQLite.
class Statement {
public:
  // `flags` are those of sqlite3_prepare_v3 (SQLITE_PREPARE_PERSISTENT for a kept statement).
  static Result<Statement> prepare(sqlite3* db, std::string_view text, unsigned flags = 0);

  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind_text(int index, std::string_view value);
  Status bind_int64(int index, std::int64_t value);
  Status bind_null(int index);
  Status bind_optional_int64(int index, const std::optional<std::int64_t>& value);
  Status bind_optional_text(int index, const std::optional<std::string>& value);

  // true: a row is ready to read; false: the statement has finished.
  Result<bool> step();
  // Steps to the end, for statements that return no row worth reading.
  Status run();
  // Makes the statement ready to run again with new parameters.
  Status reset();

  int column_type(int index) const;
  bool column_is_null(int index) const { return column_type(index) == SQLITE_NULL; }
  // Typed readers: a column of another storage class fails the row.
  Result<std::string> column_text(int index) const;
  Result<std::int64_t> column_int64(int index) const;
  Result<std::optional<std::string>> column_optional_text(int index) const;
  Result<std::optional<std::int64_t>> column_optional_int64(int index) const;

  sqlite3_stmt* get() const { return stmt_; }

private:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
};

// Statements of the frequent writes, prepared on first use and kept for the life of the
// connection: preparing costs more than running a small insert.
class StatementCache {
public:
  // The statement for `text`, reset with no parameters bound. `text` has static storage and is
  // told apart by its address. A statement of another connection is never handed out.
  Result<Statement*> get(sqlite3* db, const char* text);

private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, Statement>> entries_;
};

// Runs a batch of statements; rows they return are ignored.
Status exec(sqlite3* db, const char* text);

// Rolls back when the connection is still inside a transaction; a failing ROLLBACK is
// ignored, since the caller is already answering a failure.
void rollback_if_active(sqlite3* db) noexcept;

// Number of rows the last INSERT, UPDATE or DELETE changed.
inline std::int64_t changes(sqlite3* db) {
  return sqlite3_changes64(db);
}

template <class R> struct is_result : std::false_type {};
template <class T> struct is_result<std::expected<T, std::string>> : std::true_type {};

// The write convention of the store: BEGIN IMMEDIATE, the body, COMMIT; on any failure (the
// body's own message, a database error, a failing COMMIT) roll back and answer the message.
// The body returns Result<T> or Status and gives its own message on failure.
template <class F> auto in_transaction(sqlite3* db, F&& body) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  static_assert(is_result<R>::value, "the body must return Result<T> or Status");
  if (!exec(db, "BEGIN IMMEDIATE")) {
    rollback_if_active(db);
    return fail_db();
  }
  try {
    R result = body();
    if (!result) {
      rollback_if_active(db);
      return result;
    }
    if (!exec(db, "COMMIT")) {
      rollback_if_active(db);
      return fail_db();
    }
    return result;
  } catch (...) {
    // Nothing of a failed operation stays, even when it failed by an exception.
    rollback_if_active(db);
    throw;
  }
}

} // namespace sql
} // namespace vantoli
