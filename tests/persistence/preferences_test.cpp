/*
 * Tests the saved settings record: loading it from the preferences table, saving it as one JSON
 * row under the key settings, and checking its bounds. A fixture writes raw text straight into
 * that row and reads back every row, so a test can store a damaged or hand-edited record and see
 * what load_preferences reports. The with helper builds each variant from the default text by
 * swapping or removing one key. Three messages are told apart: kSettingsUnreadable when the text
 * does not parse into the record's shape, kSettingsInvalid when it parses but a value is out of
 * bounds, and kDatabaseUnavailable when SQLite fails or the value is not text.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "persistence/store.hpp"
#include "support/store_test.hpp"

namespace vantoli {
namespace {

// The exact text save_preferences_row writes for default_preferences(), with its key order and the
// 1.0 included; the save test compares against it byte for byte, so it has to change whenever the
// writer does.
const std::string kDefaultsJson =
    R"({"theme":"system","fontScale":1.0,"dyslexiaFont":false,"calmMode":false,)"
    R"("remindersEnabled":true,"notificationsEnabled":false,"reminderMinutes":[20,10,10,30],)"
    R"("dailyLimit":12,"hyperfocusUntil":null,"privacyMode":false,"quietStart":22,"quietEnd":8,)"
    R"("deadlineLeadMinutes":15,"onboardingDone":false,"optionalWindow":false,)"
    R"("keepReminderBanner":true})";

// The default text with one key's value replaced (or the key removed when value is empty).
std::string with(const std::string& key, const std::string& value) {
  std::string text = kDefaultsJson;
  const std::string needle = "\"" + key + "\":";
  std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << key;
  std::size_t start = at + needle.size();
  std::size_t end = start;
  int depth = 0;
  // Scans to the first comma or closing brace outside brackets; depth keeps the commas inside
  // [20,10,10,30] from ending reminderMinutes, so end lands on the comma after 30.
  while (end < text.size() && (depth > 0 || (text[end] != ',' && text[end] != '}'))) {
    depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0;
    ++end;
  }
  if (value.empty()) {
    // A removed key takes one comma with it: the one before it when there is one, so
    // keepReminderBanner loses its leading comma and the closing brace stays; otherwise, for theme
    // right after the opening brace, the one after it.
    std::size_t from = at > 0 && text[at - 1] == ',' ? at - 1 : at;
    std::size_t to = text[end] == ',' && from == at ? end + 1 : end;
    text.erase(from, to - from);
  } else {
    // The value goes in as is, so a value such as "dark","extra":1 slips a whole extra key into
    // the object.
    text.replace(start, end - start, value);
  }
  return text;
}

// Goes around the store's own writer, so a test can put any text into the settings row and see
// exactly what a call left in the table.
class PreferencesStore : public testing::StoreTest {
protected:
  // INSERT OR REPLACE keeps a single settings row whatever was stored before; updated_at is fixed
  // at 0 because these tests only read the value.
  void store_text(const std::string& text) {
    auto stmt = sql::Statement::prepare(
        db(),
        "INSERT OR REPLACE INTO preferences (key, value, updated_at) VALUES ('settings', ?1, 0)");
    ASSERT_TRUE(stmt && stmt->bind_text(1, text) && stmt->run());
  }

  struct Row {
    std::string value;
    std::int64_t updated_at;
  };
  // Every row in the order SQLite returns them; the tests use it to check that exactly one row
  // exists, or that nothing was written.
  std::vector<std::pair<std::string, Row>> rows() {
    std::vector<std::pair<std::string, Row>> out;
    auto stmt = sql::Statement::prepare(db(), "SELECT key, value, updated_at FROM preferences");
    while (stmt->step().value()) {
      out.push_back({stmt->column_text(0).value(),
                     Row{stmt->column_text(1).value(), stmt->column_int64(2).value()}});
    }
    return out;
  }
};

// Loading with no row falls back to the defaults without storing them.
TEST_F(PreferencesStore, EmptyDatabaseGivesTheDefaultsAndWritesNothing) {
  auto loaded = load_preferences(db());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, default_preferences());
  EXPECT_TRUE(rows().empty());
}

// A second save with a later time replaces the row instead of adding one, and what it wrote reads
// back equal to the record saved.
TEST_F(PreferencesStore, SavingWritesOneRowAndReplacesIt) {
  ASSERT_TRUE(save_preferences_row(db(), default_preferences(), 1000));
  auto first = rows();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first, "settings");
  EXPECT_EQ(first[0].second.value, kDefaultsJson);
  EXPECT_EQ(first[0].second.updated_at, 1000);

  Preferences changed = default_preferences();
  changed.theme = "calm";
  changed.font_scale = 1.25;
  changed.hyperfocus_until = kMaxTime;
  ASSERT_TRUE(save_preferences_row(db(), changed, 2000));
  auto second = rows();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].second.updated_at, 2000);
  EXPECT_NE(second[0].second.value.find(R"("fontScale":1.25)"), std::string::npos);
  EXPECT_NE(second[0].second.value.find(R"("hyperfocusUntil":253402300799000)"), std::string::npos);
  EXPECT_EQ(load_preferences(db()).value(), changed);
}

// Validation runs before the write, so a refused record leaves the table empty.
TEST_F(PreferencesStore, SavingARecordOutOfBoundsWritesNothing) {
  Preferences bad = default_preferences();
  bad.daily_limit = 0;
  EXPECT_EQ(save_preferences_row(db(), bad, 1).error(), kSettingsInvalid);
  EXPECT_TRUE(rows().empty());
}

struct StoredCase {
  const char* name;
  std::string text;
  std::string_view message; // empty: reads well
};

class StoredText : public PreferencesStore, public ::testing::WithParamInterface<StoredCase> {};

// When a message is expected, the load has to fail with that exact message, not merely fail.
TEST_P(StoredText, ReadsOrGivesItsMessage) {
  const StoredCase& c = GetParam();
  store_text(c.text);
  auto loaded = load_preferences(db());
  if (c.message.empty()) {
    EXPECT_TRUE(loaded) << loaded.error();
  } else {
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.message);
  }
}

// An empty message means the text must load. Whitespace around the record passes, but any other
// byte after it, even a second copy of the record, is unreadable; the NUL case gives an explicit
// length of 8 so the NUL and what follows stay in the string. Wrong JSON types, a missing required
// key, a repeated or extra key and a negative or fractional quietStart are unreadable; parsed
// values out of bounds are invalid, so a negative deadlineLeadMinutes is invalid while a negative
// quietStart is unreadable. The array form gives the values by position and loads.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredText,
    ::testing::Values(
        StoredCase{"Defaults", kDefaultsJson, ""},
        StoredCase{"TrailingJsonWhitespace", " \t" + kDefaultsJson + "  \r\n", ""},
        StoredCase{"TrailingCharacter", kDefaultsJson + " x", kSettingsUnreadable},
        StoredCase{"TwoRecords", kDefaultsJson + kDefaultsJson, kSettingsUnreadable},
        StoredCase{"ByteOrderMark", "\xEF\xBB\xBF" + kDefaultsJson, kSettingsUnreadable},
        StoredCase{"NulThenGarbage", kDefaultsJson + std::string("\0garbage", 8),
                   kSettingsUnreadable},
        StoredCase{"Empty", "", kSettingsUnreadable},
        StoredCase{"Null", "null", kSettingsUnreadable},
        StoredCase{"String", "\"settings\"", kSettingsUnreadable},
        StoredCase{"MissingTheme", with("theme", ""), kSettingsUnreadable},
        StoredCase{"MissingDailyLimit", with("dailyLimit", ""), kSettingsUnreadable},
        StoredCase{"ExtraKey", with("theme", R"("dark","extra":1)"), kSettingsUnreadable},
        StoredCase{"ThemeTwice", with("theme", R"("dark","theme":"light")"), kSettingsUnreadable},
        StoredCase{"QuietStartNegative", with("quietStart", "-1"), kSettingsUnreadable},
        StoredCase{"QuietStartFraction", with("quietStart", "2.5"), kSettingsUnreadable},
        StoredCase{"FlagNull", with("calmMode", "null"), kSettingsUnreadable},
        StoredCase{"NumberAsString", with("dailyLimit", "\"12\""), kSettingsUnreadable},
        StoredCase{"DailyLimitZero", with("dailyLimit", "0"), kSettingsInvalid},
        StoredCase{"QuietStartTooLate", with("quietStart", "24"), kSettingsInvalid},
        StoredCase{"LeadNegative", with("deadlineLeadMinutes", "-1"), kSettingsInvalid},
        StoredCase{"ThemeCapital", with("theme", "\"Dark\""), kSettingsInvalid},
        StoredCase{"ArrayForm",
                   R"(["dark",1.5,true,false,true,true,[1,2,3,4],5,null,true,0,23,0,true,true])",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesStore, OptionalKeysReadFalseFalseAndAbsent) {
  std::string text = with("notificationsEnabled", "");
  // with edits only the default text, so the other two keys are cut from the already edited string
  // by hand: keepReminderBanner with its leading comma, hyperfocusUntil with its trailing one.
  text = text.replace(text.find(R"(,"keepReminderBanner":true)"),
                      std::string(R"(,"keepReminderBanner":true)").size(), "");
  text = text.replace(text.find(R"("hyperfocusUntil":null,)"),
                      std::string(R"("hyperfocusUntil":null,)").size(), "");
  store_text(text);
  auto loaded = load_preferences(db());
  ASSERT_TRUE(loaded) << loaded.error() << " " << text;
  // Absent optional keys read as false and as no time, not as their defaults: keepReminderBanner
  // is true in the defaults yet reads false here.
  EXPECT_FALSE(loaded->notifications_enabled);
  EXPECT_FALSE(loaded->keep_reminder_banner);
  EXPECT_FALSE(loaded->hyperfocus_until);
}

// A value stored as a blob rather than text is reported as kDatabaseUnavailable, not as unreadable
// settings.
TEST_F(PreferencesStore, AStoredValueThatIsNotTextIsUnavailable) {
  ASSERT_TRUE(sql::exec(db(), "INSERT INTO preferences VALUES ('settings', X'7B7D', 0)"));
  EXPECT_EQ(load_preferences(db()).error(), kDatabaseUnavailable);
}

TEST_F(PreferencesStore, DatabaseErrorsAreUnavailable) {
  ASSERT_TRUE(sql::exec(db(), "DROP TABLE preferences"));
  EXPECT_EQ(load_preferences(db()).error(), kDatabaseUnavailable);
  EXPECT_EQ(save_preferences_row(db(), default_preferences(), 1).error(), kDatabaseUnavailable);
}

struct Bound {
  const char* name;
  std::function<void(Preferences&)> change;
  bool valid;
};

class Validation : public ::testing::TestWithParam<Bound> {};

TEST_P(Validation, AcceptsOrRefusesTheBound) {
  Preferences p = default_preferences();
  GetParam().change(p);
  auto valid = validate_preferences(p);
  EXPECT_EQ(valid.has_value(), GetParam().valid);
  if (!valid) {
    EXPECT_EQ(valid.error(), kSettingsInvalid);
  }
}

// Each range is tested at its edge: theme must be an accepted name, case included; fontScale is
// finite and in [1.0, 1.5]; there are exactly four reminder delays, each in [1, 1440]; dailyLimit
// is in [1, 100]; quiet hours run from 0 to 23 and may be equal; deadlineLeadMinutes is at most
// 10080 and not negative; hyperfocusUntil runs from 0 to kMaxTime.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Validation,
    ::testing::Values(
        Bound{"Defaults", [](Preferences&) {}, true},
        Bound{"ThemeCalm", [](Preferences& p) { p.theme = "calm"; }, true},
        Bound{"ThemeCapital", [](Preferences& p) { p.theme = "Dark"; }, false},
        Bound{"ThemeEmpty", [](Preferences& p) { p.theme = ""; }, false},
        Bound{"FontScaleMax", [](Preferences& p) { p.font_scale = 1.5; }, true},
        Bound{"FontScaleAbove", [](Preferences& p) { p.font_scale = 1.5000001; }, false},
        Bound{"FontScaleBelow", [](Preferences& p) { p.font_scale = 0.999; }, false},
        Bound{"FontScaleNan", [](Preferences& p) { p.font_scale = std::nan(""); }, false},
        Bound{"FontScaleInfinite",
              [](Preferences& p) { p.font_scale = std::numeric_limits<double>::infinity(); },
              false},
        Bound{"ThreeDelays",
              [](Preferences& p) {
                // Three delays are refused even though each is in range, because the count must be
                // exactly four.
                p.reminder_minutes = {20, 10, 10};
              },
              false},
        Bound{"FiveDelays",
              [](Preferences& p) {
                p.reminder_minutes = {20, 10, 10, 30, 5};
              },
              false},
        Bound{"DelayZero",
              [](Preferences& p) {
                // Each delay is checked on its own, so a single zero among valid delays refuses
                // the record.
                p.reminder_minutes = {20, 0, 10, 30};
              },
              false},
        Bound{"Delay1441",
              [](Preferences& p) {
                p.reminder_minutes = {20, 10, 10, 1441};
              },
              false},
        Bound{"DelaysAtBounds",
              [](Preferences& p) {
                p.reminder_minutes = {1, 1440, 1, 1440};
              },
              true},
        Bound{"DailyLimit100", [](Preferences& p) { p.daily_limit = 100; }, true},
        Bound{"DailyLimit101", [](Preferences& p) { p.daily_limit = 101; }, false},
        Bound{"DailyLimitZero", [](Preferences& p) { p.daily_limit = 0; }, false},
        Bound{"QuietHours23", [](Preferences& p) { p.quiet_start = p.quiet_end = 23; }, true},
        Bound{"QuietStart24", [](Preferences& p) { p.quiet_start = 24; }, false},
        Bound{"QuietEnd24", [](Preferences& p) { p.quiet_end = 24; }, false},
        Bound{"Lead10080", [](Preferences& p) { p.deadline_lead_minutes = 10080; }, true},
        Bound{"Lead10081", [](Preferences& p) { p.deadline_lead_minutes = 10081; }, false},
        Bound{"LeadNegative", [](Preferences& p) { p.deadline_lead_minutes = -1; }, false},
        Bound{"HyperfocusMax", [](Preferences& p) { p.hyperfocus_until = kMaxTime; }, true},
        Bound{"HyperfocusAboveMax", [](Preferences& p) { p.hyperfocus_until = kMaxTime + 1; },
              false},
        Bound{"HyperfocusNegative", [](Preferences& p) { p.hyperfocus_until = -1; }, false},
        Bound{"HyperfocusZero", [](Preferences& p) { p.hyperfocus_until = 0; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantoli
