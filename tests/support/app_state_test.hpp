#pragma once

// The process in UTC and a real store in a fresh folder behind AppState, with SQL access
// through the store's lock to set up rows and to read back what was written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "persistence/sqlite.hpp"
#include "persistence/store.hpp"
#include "state/app_state.hpp"
#include "support/temp_dir.hpp"

namespace vantoli::testing {

// 2026-03-10 12:00:00 UTC: a Tuesday noon, outside the default quiet hours.
inline constexpr Millis kNoon = 1773144000000;

class AppStateTest : public ::testing::Test {
protected:
  AppStateTest() {
    setenv("TZ", "UTC", 1);
    tzset();
    auto store = open_store(dir.file("vantoli.sqlite3"));
    if (!store) {
      ADD_FAILURE() << store.error();
      std::abort();
    }
    state = std::make_shared<AppState>(std::move(*store));
  }

  // Runs work on the store under the lock, for set-up and checks.
  template <class F> auto with_store(F&& work) {
    auto result = state->with_store(std::forward<F>(work));
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
  }

  void exec(const std::string& sql) {
    auto done = with_store([&](Store& store) { return sql::exec(store.db(), sql.c_str()); });
    ASSERT_TRUE(done.has_value()) << sql;
  }

  // The first column of the first row; nothing when there is no row.
  std::optional<std::string> text(const std::string& query) {
    return with_store([&](Store& store) -> std::optional<std::string> {
      auto statement = sql::Statement::prepare(store.db(), query);
      if (!statement || !statement->step().value_or(false)) {
        return std::nullopt;
      }
      return statement->column_text(0).value_or("?");
    });
  }

  TempDir dir;
  std::shared_ptr<AppState> state;
};

} // namespace vantoli::testing
