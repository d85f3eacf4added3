/*
 * Tests the reminder rules: whether an instant is in the quiet hours on the local clock, which
 * preference gates hold reminders back, when calm mode is on, the local date key and the reminder
 * texts. A fixture saves the TZ variable in SetUp and forces UTC. Tests can switch to POSIX zone
 * rules through use. TearDown restores or unsets TZ, and tzset follows each change so local-time
 * conversion sees it. Instants are millisecond counts built from a fixed midnight UTC plus hour
 * and minute offsets. The table-driven quiet-hours test reads its cases from a JSON file whose
 * path comes from a build definition.
 */
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/reminder_rules.hpp"

namespace vantoli {
namespace {

// Units for building instants as offsets from kMidnightUtc: 21 * kHour + 30 * kMinute is 75600000
// + 1800000 = 77400000 ms, which is 21:30.
constexpr Millis kHour = 3600000;
constexpr Millis kMinute = 60000;
// 2026-03-07 00:00:00 UTC.
constexpr Millis kMidnightUtc = 1772841600000;

// Pins the local time zone for the test; POSIX rules need no zone database.
class TimeZone : public ::testing::Test {
protected:
  // setenv with overwrite 1 replaces any existing TZ. tzset must follow, or local-time conversions
  // may keep the previous zone.
  void use(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  void SetUp() override {
    // Remembers whether TZ existed, not only its value, so TearDown can unset it instead of
    // leaving an empty variable. The copy into saved_ matters because later setenv calls may
    // invalidate the pointer returned by getenv.
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) {
      saved_ = old;
    }
    // Every test starts in UTC, so hour checks do not depend on the machine's zone.
    use("UTC0");
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

private:
  bool had_ = false;
  std::string saved_;
};

// Builds default Preferences with only the quiet bounds changed. The bounds are hours, and a start
// above the end, as in quiet(22, 8), spans midnight.
Preferences quiet(std::uint32_t start, std::uint32_t end) {
  Preferences p;
  p.quiet_start = start;
  p.quiet_end = end;
  return p;
}

using QuietHours = TimeZone;

// The interface's inQuietHours reads the same table: both sides keep one rule.
TEST_F(QuietHours, FollowTheBoundsOnTheLocalClock) {
  std::ifstream file(VANTOLI_QUIET_HOURS_CASES);
  ASSERT_TRUE(file) << VANTOLI_QUIET_HOURS_CASES;
  const nlohmann::json cases = nlohmann::json::parse(file);
  ASSERT_FALSE(cases.empty());
  for (const nlohmann::json& c : cases) {
    const std::string at = c.at("at");
    // Reads "HH:MM" by fixed positions, so "07:45" gives 7 * 60 + 45 = 465 minutes after midnight
    // UTC, which is also local midnight under the fixture's UTC zone.
    const Millis minutes = std::stoi(at.substr(0, 2)) * 60 + std::stoi(at.substr(3, 2));
    // Printing the case's JSON on failure identifies the failing row.
    EXPECT_EQ(
        in_quiet_hours(kMidnightUtc + minutes * kMinute,
                       quiet(c.at("start").get<std::uint32_t>(), c.at("end").get<std::uint32_t>())),
        c.at("quiet").get<bool>())
        << c.dump();
  }
}

TEST_F(QuietHours, UseTheLocalHour) {
  const Millis at = kMidnightUtc + 21 * kHour + 30 * kMinute; // 21:30 UTC
  EXPECT_FALSE(in_quiet_hours(at, quiet(22, 8)));
  // At 21:30 UTC the window from 22 to 8 has not begun. One hour east, the local clock reads 22:30
  // and the same instant is quiet.
  use("CET-1");
  EXPECT_TRUE(in_quiet_hours(at, quiet(22, 8)));
  // Summer time counts: 2026-07-01 06:30 UTC is 08:30 in Paris.
  use("CET-1CEST,M3.5.0,M10.5.0/3");
  const Millis summer = 1782887400000;
  // With summer time the local hour is 8, so the window from 22 to 8 has ended while the one from
  // 8 to 9 has begun. The start hour is included and the end hour is excluded.
  EXPECT_FALSE(in_quiet_hours(summer, quiet(22, 8)));
  EXPECT_TRUE(in_quiet_hours(summer, quiet(8, 9)));
}

TEST_F(QuietHours, InstantsBefore1970FallOnTheRightHour) {
  // -1 ms is 23:59:59.999 on 1969-12-31.
  EXPECT_TRUE(in_quiet_hours(-1, quiet(23, 0)));
  // A division that truncates toward zero would put -1 ms in the epoch's first hour and make this
  // check true. Flooring to the previous hour is required.
  EXPECT_FALSE(in_quiet_hours(-1, quiet(0, 1)));
  EXPECT_TRUE(in_quiet_hours(0, quiet(0, 1)));
}

using HeldBack = TimeZone;

// Each gate alone holds reminders back; noon UTC is outside the default quiet hours.
TEST_F(HeldBack, EachGateHoldsRemindersBack) {
  const Millis noon = kMidnightUtc + 12 * kHour;
  // The "all open" row expects no hold, so the defaults must leave reminders enabled, calm mode
  // off and no hyperfocus once onboarding is marked done.
  Preferences open;
  open.onboarding_done = true;
  struct Case {
    const char* name;
    // Captureless lambdas convert to this function pointer. The second argument receives noon, so
    // the hyperfocus rows can set times relative to the instant being checked.
    void (*change)(Preferences&, Millis);
    bool held;
  };
  const Case cases[] = {
      {"all open", [](Preferences&, Millis) {}, false},
      {"onboarding not done", [](Preferences& p, Millis) { p.onboarding_done = false; }, true},
      {"reminders off", [](Preferences& p, Millis) { p.reminders_enabled = false; }, true},
      {"quiet hours",
       [](Preferences& p, Millis) {
         p.quiet_start = 12;
         p.quiet_end = 13;
       },
       true},
      {"hyperfocus", [](Preferences& p, Millis now) { p.hyperfocus_until = now + 1; }, true},
      {"hyperfocus ends now", [](Preferences& p, Millis now) { p.hyperfocus_until = now; }, false},
      {"calm mode alone", [](Preferences& p, Millis) { p.calm_mode = true; }, false},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh copy, so one row's change never leaks into the next.
    Preferences p = open;
    c.change(p, noon);
    // The two hyperfocus rows fix the bound. Setting the end to now + 1 holds reminders and
    // setting it to now does not, so hyperfocus lasts only while now is strictly before the stored
    // instant.
    EXPECT_EQ(reminders_held(noon, p), c.held) << c.name;
  }
}

// Either the flag or the theme name "calm" turns calm mode on. The flag still counts under another
// theme.
TEST(CalmMode, OnBySwitchOrByTheme) {
  Preferences p;
  EXPECT_FALSE(calm_mode_on(p));
  p.theme = "calm";
  EXPECT_TRUE(calm_mode_on(p));
  p.theme = "dark";
  p.calm_mode = true;
  EXPECT_TRUE(calm_mode_on(p));
}

using DayKey = TimeZone;

TEST_F(DayKey, IsTheLocalDate) {
  // Keys are zero-padded year-month-day strings of the local date, read through value(). The
  // kMaxTime row shows the latest allowed instant still formats with a four-digit year.
  EXPECT_EQ(local_day_key(kMidnightUtc).value(), "2026-03-07");
  // One millisecond before midnight belongs to the previous day, and -1 must floor to the day
  // before the epoch.
  EXPECT_EQ(local_day_key(kMidnightUtc - 1).value(), "2026-03-06");
  EXPECT_EQ(local_day_key(-1).value(), "1969-12-31");
  EXPECT_EQ(local_day_key(0).value(), "1970-01-01");
  EXPECT_EQ(local_day_key(kMaxTime).value(), "9999-12-31");

  // 23:30 UTC on the 6th is already the 7th one hour east.
  const Millis late = kMidnightUtc - 30 * kMinute;
  EXPECT_EQ(local_day_key(late).value(), "2026-03-06");
  use("CET-1");
  EXPECT_EQ(local_day_key(late).value(), "2026-03-07");
  // In this zone, late minus one hour is 23:30 local on the previous day, so the keys differ
  // across local midnight.
  EXPECT_NE(local_day_key(late - kHour).value(), local_day_key(late).value());
}

// Years below 1000 are zero-padded to four digits, not printed with three.
TEST_F(DayKey, YearsAreWrittenWithFourDigits) {
  // 0999-06-01 00:00:00 UTC.
  EXPECT_EQ(local_day_key(-30628713600000).value(), "0999-06-01");
}

// Kinds match exactly and case-sensitively. Only "resume", "deadline" and "coalesced" get their
// own wording, and every other kind, the empty one included, falls back to the stage text. The
// title is inserted as given, even when it holds guillemets or is empty.
TEST(ReminderMessage, TextsByKind) {
  const std::string title = "Appeler « Léa »";
  EXPECT_EQ(reminder_message("resume", title, false), "Tu veux reprendre « Appeler « Léa » » ?");
  EXPECT_EQ(reminder_message("deadline", title, false),
            "Une échéance est prévue pour « Appeler « Léa » ». Tu souhaites la regarder ?");
  EXPECT_EQ(reminder_message("coalesced", title, false),
            "Une échéance est prévue pour « Appeler « Léa » ». Tu souhaites la regarder ?");
  for (const char* kind : {"stage_1", "stage_4", "Resume", "DEADLINE", "", "autre"}) {
    EXPECT_EQ(reminder_message(kind, title, false), "Tu es toujours sur « Appeler « Léa » » ?")
        << kind;
  }
  EXPECT_EQ(reminder_message("stage_2", "", false), "Tu es toujours sur «  » ?");
}

// With privacy on, every kind tried yields one fixed sentence, and the title never appears in it.
TEST(ReminderMessage, PrivacyHidesTheTitleForEveryKind) {
  for (const char* kind : {"resume", "deadline", "coalesced", "stage_1", "other"}) {
    const std::string text = reminder_message(kind, "Secret", true);
    EXPECT_EQ(text, "Une tâche attend votre attention dans Vantoli.") << kind;
    EXPECT_EQ(text.find("Secret"), std::string::npos);
  }
}

TEST(InvalidSystemTime, MessageIsExact) {
  // Pins the constant by size() alone, and for a string type that size is a byte count, not a
  // character count.
  EXPECT_EQ(kInvalidSystemTime.size(), 69u);
}

} // namespace
} // namespace vantoli
