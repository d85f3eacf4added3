#pragma once

// A store on a real database file in a fresh folder, opened before each test, with direct SQL
// access to set up rows the operations cannot reach and to look at what they wrote.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "persistence/store.hpp"
#include "support/temp_dir.hpp"

namespace vantoli::testing {

class StoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto opened = open_store(dir_.file("vantoli.sqlite3"));
    ASSERT_TRUE(opened) << opened.error();
    store_.emplace(std::move(*opened));
  }

  Store& store() { return *store_; }
  sqlite3* db() { return store_->db(); }
  void close_store() { store_.reset(); }

  void exec(const std::string& text) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db(), text.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << text << ": " << (error ? error : "");
    sqlite3_free(error);
  }

  // Every value of the first column of the query, NULL written as "NULL".
  std::vector<std::string> column(const std::string& text) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db(), text.c_str(), -1, &stmt, nullptr), SQLITE_OK) << text;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* value = sqlite3_column_text(stmt, 0);
      out.push_back(value ? reinterpret_cast<const char*>(value) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // The first column of the first row; "none" when there is no row.
  std::string value(const std::string& text) {
    auto values = column(text);
    return values.empty() ? "none" : values.front();
  }

  TempDir dir_;

private:
  std::optional<Store> store_;
};

} // namespace vantoli::testing
