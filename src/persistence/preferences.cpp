/*
 * Reads, checks and writes the single preferences record, which is stored as JSON text in the
 * preferences row keyed `settings`. load_preferences uses the defaults when that row is absent and
 * parses it otherwise. It validates either result before returning it. save_preferences_row
 * validates before serializing, then upserts the row with its update time. Both work on the
 * caller's connection and begin no transaction of their own.
 */
#include <cmath>

#include "persistence/store.hpp"
#include "records/json_readers.hpp"
#include "records/json_writer.hpp"

namespace vantoli {

namespace {

// Key of the one row that holds the whole record; loading and saving use the same key.
constexpr const char* kSettingsKey = "settings";

bool is_theme(std::string_view theme) {
  // Only these four names pass; any other text, the empty one included, fails validation.
  return theme == "system" || theme == "light" || theme == "dark" || theme == "calm";
}

} // namespace

Preferences default_preferences() {
  return Preferences{};
}

Status validate_preferences(const Preferences& p) {
  // Every check below returns this same message, so a caller cannot tell which field was out of
  // range.
  auto invalid = [] { return fail(std::string(kSettingsInvalid)); };
  if (!is_theme(p.theme)) {
    return invalid();
  }
  // isfinite is tested first because both comparisons are false for NaN, which would otherwise
  // pass the range test.
  if (!std::isfinite(p.font_scale) || p.font_scale < 1.0 || p.font_scale > 1.5) {
    return invalid();
  }
  // Exactly four delays; the reminder code reads front() of this list, and this check keeps it
  // from being empty.
  if (p.reminder_minutes.size() != 4) {
    return invalid();
  }
  for (std::int64_t minutes : p.reminder_minutes) {
    if (minutes < 1 || minutes > 1440) {
      return invalid();
    }
  }
  if (p.daily_limit < 1 || p.daily_limit > 100) {
    return invalid();
  }
  if (p.quiet_start > 23 || p.quiet_end > 23) {
    return invalid();
  }
  if (p.deadline_lead_minutes < 0 || p.deadline_lead_minutes > 10080) {
    return invalid();
  }
  // An unset hyperfocus end passes; a set one must lie between 0 and kMaxTime inclusive.
  if (p.hyperfocus_until && (*p.hyperfocus_until < 0 || *p.hyperfocus_until > kMaxTime)) {
    return invalid();
  }
  return {};
}

Result<Preferences> parse_preferences_json(std::string_view text) {
  return parse_preferences_text(text);
}

Result<Preferences> load_preferences(sqlite3* db) {
  auto stmt = sql::Statement::prepare(db, "SELECT value FROM preferences WHERE key = ?1");
  if (!stmt || !stmt->bind_text(1, kSettingsKey)) {
    return fail_db();
  }
  auto row = stmt->step();
  if (!row) {
    return fail_db();
  }
  Preferences preferences;
  // No stored row yet: the defaults are used and still go through validation below.
  if (!*row) {
    preferences = default_preferences();
  } else {
    auto text = stmt->column_text(0);
    if (!text) {
      return fail_db();
    }
    auto parsed = parse_preferences_json(*text);
    if (!parsed) {
      // Text that fails to parse gets the unreadable-settings message rather than the database
      // one.
      return fail(std::string(kSettingsUnreadable));
    }
    preferences = std::move(*parsed);
  }
  if (auto valid = validate_preferences(preferences); !valid) {
    return fail(std::move(valid.error()));
  }
  return preferences;
}

Status save_preferences_row(sqlite3* db, const Preferences& preferences, Millis now) {
  if (auto valid = validate_preferences(preferences); !valid) {
    return valid;
  }
  // A validated record always has a JSON form (its one float is finite).
  std::string text;
  write_preferences_json(text, preferences);
  // An empty output is taken as the writer having failed.
  if (text.empty()) {
    return fail(std::string(kSettingsNotWritable));
  }
  // Upsert: the first save creates the row; later saves replace value and updated_at in place.
  auto stmt = sql::Statement::prepare(
      db,
      "INSERT INTO preferences (key, value, updated_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at");
  if (!stmt || !stmt->bind_text(1, kSettingsKey) || !stmt->bind_text(2, text) ||
      !stmt->bind_int64(3, now) || !stmt->run()) {
    return fail_db();
  }
  return {};
}

} // namespace vantoli
