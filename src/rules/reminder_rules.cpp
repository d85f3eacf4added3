/*
 * Chooses reminder wording, decides whether reminders are held at an instant, and builds the local
 * day key. Milliseconds become whole seconds by floor division and are converted to local calendar
 * time with localtime_r. An instant the C library cannot convert counts as quiet hours and fails
 * the day key.
 */
#include "rules/reminder_rules.hpp"

#include <cstdio>
#include <ctime>
#include <optional>

namespace vantoli {

namespace {

// Floor division, so that instants before 1970 fall on the right second.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // -1500 ms divides to -1 with remainder -500; the signs differ, so q becomes -2, the second that
  // holds that instant.
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

// The local calendar time of an instant, or nothing when the C library cannot represent it.
std::optional<std::tm> local_time(Millis now) {
  const std::time_t seconds = static_cast<std::time_t>(floor_div(now, 1000));
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) {
    return std::nullopt;
  }
  return tm;
}

} // namespace

std::string reminder_message(std::string_view kind, std::string_view title, bool privacy_mode) {
  if (privacy_mode) {
    // Under privacy mode every kind gets this same sentence, and the title is not used.
    return "Une tâche attend votre attention dans Vantoli.";
  }
  std::string text;
  if (kind == "resume") {
    text = "Tu veux reprendre « ";
    text += title;
    text += " » ?";
  } else if (kind == "deadline" || kind == "coalesced") {
    text = "Une échéance est prévue pour « ";
    text += title;
    text += " ». Tu souhaites la regarder ?";
  } else {
    text = "Tu es toujours sur « ";
    text += title;
    text += " » ?";
  }
  return text;
}

bool in_quiet_hours(Millis now, const Preferences& preferences) {
  auto tm = local_time(now);
  if (!tm) {
    return true;
  }
  const auto hour = static_cast<std::uint32_t>(tm->tm_hour);
  const std::uint32_t start = preferences.quiet_start;
  const std::uint32_t end = preferences.quiet_end;
  // Equal bounds mean no quiet hours at all.
  if (start == end) {
    return false;
  }
  if (start < end) {
    return start <= hour && hour < end;
  }
  // When start is greater than end, the range wraps past midnight. With start 22 and end 7, hours
  // 22, 23 and 0 to 6 are quiet, while 7 is not.
  return hour >= start || hour < end;
}

bool calm_mode_on(const Preferences& preferences) {
  return preferences.calm_mode || preferences.theme == "calm";
}

bool in_hyperfocus(Millis now, const Preferences& preferences) {
  return preferences.hyperfocus_until && now < *preferences.hyperfocus_until;
}

bool reminders_held(Millis now, const Preferences& preferences) {
  return !preferences.onboarding_done || !preferences.reminders_enabled ||
         in_quiet_hours(now, preferences) || in_hyperfocus(now, preferences);
}

Result<std::string> local_day_key(Millis now) {
  auto tm = local_time(now);
  if (!tm) {
    return fail(std::string(kInvalidSystemTime));
  }
  // "%Y-%m-%d" with the year always written with at least four digits.
  char text[32];
  // Adding 1900 as long long keeps a very large tm_year from overflowing int.
  const long long year = static_cast<long long>(tm->tm_year) + 1900;
  int length =
      std::snprintf(text, sizeof text, "%04lld-%02d-%02d", year, tm->tm_mon + 1, tm->tm_mday);
  // A negative return, or output that would not fit the buffer, is treated as an invalid system
  // time.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) {
    return fail(std::string(kInvalidSystemTime));
  }
  return std::string(text, static_cast<std::size_t>(length));
}

} // namespace vantoli
