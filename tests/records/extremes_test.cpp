// Every record written at the edges of its values, against the same record built as a JSON
// value by nlohmann and dumped by it: the keys and their order, the escapes, the integers at
// their limits. Doubles are compared by value (the two write exponents differently).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/json_readers.hpp"
#include "records/json_writer.hpp"

namespace vantoli {
namespace {

using ordered = nlohmann::ordered_json;
// Writes each record type with the project's JSON writer and compares the text with what
// nlohmann::ordered_json dumps for the same record. The expected overloads build that record field
// by field, in the order the writer must use. Inputs come from edge_texts and the int64 limits, so
// escapes, four-byte characters and extreme integers pass through both sides. Doubles are checked
// by parsing back, and bytes that are not UTF-8 are held to nlohmann's replace handler, including
// a seeded run of 20000 short byte strings. The last test reads records back through the readers.
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// Compact output, no ASCII-only escaping, and ill-formed UTF-8 replaced instead of throwing: the
// form every writer output is compared with.
std::string dump(const ordered& value) {
  return value.dump(-1, ' ', false, ordered::error_handler_t::replace);
}

// An empty optional becomes JSON null, so absent values are written as null rather than left out.
ordered optional_int(const std::optional<std::int64_t>& value) {
  return value ? ordered(*value) : ordered(nullptr);
}

ordered expected(const Subtask& s) {
  return {{"id", s.id},          {"taskId", s.task_id},
          {"title", s.title},    {"position", s.position},
          {"isDone", s.is_done}, {"completedAt", optional_int(s.completed_at)}};
}

ordered expected(const Task& t) {
  // Subtasks nest as an array in their stored order, each built through the Subtask overload.
  ordered steps = ordered::array();
  for (const Subtask& s : t.subtasks) {
    steps.push_back(expected(s));
  }
  return {{"id", t.id},
          {"title", t.title},
          {"note", t.note},
          {"status", std::string(task_status_text(t.status))},
          {"dueAt", optional_int(t.due_at)},
          {"startedAt", optional_int(t.started_at)},
          {"pausedAt", optional_int(t.paused_at)},
          {"completedAt", optional_int(t.completed_at)},
          {"createdAt", t.created_at},
          {"updatedAt", t.updated_at},
          {"version", t.version},
          {"subtasks", steps}};
}

ordered expected(const Notice& n) {
  ordered out = {{"id", n.id}, {"taskId", n.task_id}};
  // Unlike the other optionals, a missing task title drops the taskTitle key altogether instead of
  // writing null.
  if (n.task_title) {
    out["taskTitle"] = *n.task_title;
  }
  out["kind"] = n.kind;
  out["emittedAt"] = n.emitted_at;
  out["message"] = n.message;
  return out;
}

ordered expected(const Preferences& p) {
  // A font scale that is not finite is written as null, since JSON has no NaN or infinity.
  return {{"theme", p.theme},
          {"fontScale", std::isfinite(p.font_scale) ? ordered(p.font_scale) : ordered(nullptr)},
          {"dyslexiaFont", p.dyslexia_font},
          {"calmMode", p.calm_mode},
          {"remindersEnabled", p.reminders_enabled},
          {"notificationsEnabled", p.notifications_enabled},
          {"reminderMinutes", p.reminder_minutes},
          {"dailyLimit", p.daily_limit},
          {"hyperfocusUntil", optional_int(p.hyperfocus_until)},
          {"privacyMode", p.privacy_mode},
          {"quietStart", p.quiet_start},
          {"quietEnd", p.quiet_end},
          {"deadlineLeadMinutes", p.deadline_lead_minutes},
          {"onboardingDone", p.onboarding_done},
          {"optionalWindow", p.optional_window},
          {"keepReminderBanner", p.keep_reminder_banner}};
}

ordered expected(const Snapshot& s) {
  ordered tasks = ordered::array();
  for (const Task& t : s.tasks) {
    tasks.push_back(expected(t));
  }
  ordered notices = ordered::array();
  for (const Notice& n : s.notices) {
    notices.push_back(expected(n));
  }
  return {{"tasks", tasks},
          {"preferences", expected(s.preferences)},
          {"notices", notices},
          {"resumeTaskId", s.resume_task_id ? ordered(*s.resume_task_id) : ordered(nullptr)}};
}

ordered expected(const PlatformStatus& s) {
  return {{"autostartEnabled", s.autostart_enabled},
          {"trayAvailable", s.tray_available},
          {"shortcutAvailable", s.shortcut_available},
          {"notifications", s.notifications},
          {"doNotDisturb", s.do_not_disturb},
          {"fullscreen", s.fullscreen},
          {"dataDir", s.data_dir}};
}

std::string all_controls() {
  std::string text;
  // Every byte from 0x00 to 0x1F, NUL first, each of which a JSON string must escape.
  for (int c = 0; c < 0x20; ++c) {
    text += static_cast<char>(c);
  }
  return text;
}

// Well-formed texts that ask the most of the writer: every control character (NUL included),
// quotes and backslashes, DEL, 4-byte characters, long runs of escapes and every short length.
std::vector<std::string> edge_texts() {
  std::vector<std::string> texts = {
      "",
      all_controls(),
      "\"\\/\"\\",
      "\x7f",
      "\U0001F600\U0001D11E\U0010FFFF",
      "é\u00a0«»\u2028\u2029\uFEFF",
      std::string(1000, '\x01'),
      std::string(999, '"') + "\U0001F600",
  };
  // Lengths 1 to 17, both of newlines and of plain letters before an emoji, so every short run
  // length is tried, escaped or not.
  for (std::size_t length = 1; length <= 17; ++length) {
    texts.push_back(std::string(length, '\n'));
    texts.push_back(std::string(length, 'a') + "\U0001F600");
  }
  return texts;
}

// The text must match byte for byte, key order included, since ordered_json keeps insertion order.
template <class R> void expect_written_like_nlohmann(const R& record, const std::string& written) {
  EXPECT_EQ(written, dump(expected(record)));
}

TEST(RecordExtremes, SubtasksAndTasksAtEveryEdge) {
  for (const std::string& text : edge_texts()) {
    for (std::int64_t n : {kMin, kMax, std::int64_t{0}, std::int64_t{-1}}) {
      // is_done is true only for the negative values, and position and completedAt carry the same
      // extreme.
      Subtask step{text, text, text, n, n < 0, n};
      std::string out;
      write_subtask_json(out, step);
      expect_written_like_nlohmann(step, out);

      Task task;
      task.id = text;
      task.title = text;
      task.note = text + text;
      // Only kMin gets InProgress, so both status texts are written across the loop.
      task.status = n == kMin ? TaskStatus::InProgress : TaskStatus::Done;
      task.due_at = n;
      task.started_at = kMin;
      task.paused_at = kMax;
      // For n equal to 0 completedAt is absent, which puts the null path beside the present
      // values.
      task.completed_at = n == 0 ? std::nullopt : std::optional<Millis>(n);
      task.created_at = kMin;
      task.updated_at = kMax;
      task.version = n;
      // An empty Subtask between two full ones checks the separators and the default fields inside
      // the array.
      task.subtasks = {step, Subtask{}, step};
      out.clear();
      write_task_json(out, task);
      expect_written_like_nlohmann(task, out);
    }
  }
}

TEST(RecordExtremes, NoticesWithAndWithoutTitle) {
  for (const std::string& text : edge_texts()) {
    for (bool titled : {true, false}) {
      // With a title emittedAt is kMin, and without one it is kMax, so each form meets one limit.
      Notice notice{text,
                    text,
                    titled ? std::optional<std::string>(text) : std::nullopt,
                    text,
                    titled ? kMin : kMax,
                    text};
      expect_written_like_nlohmann(notice, notice_json(notice));
    }
  }
}

TEST(RecordExtremes, PreferencesAtTheLimitsOfEachType) {
  Preferences p;
  p.theme = all_controls() + "\U0001F600";
  p.reminder_minutes = {kMin, kMax, 0, -1, 1440};
  p.daily_limit = kMin;
  p.hyperfocus_until = kMax;
  // The largest uint32 for quiet_start checks that the unsigned field is written at its full
  // value.
  p.quiet_start = std::numeric_limits<std::uint32_t>::max();
  p.quiet_end = 0;
  p.deadline_lead_minutes = kMax;
  p.dyslexia_font = p.calm_mode = p.privacy_mode = p.onboarding_done = true;
  p.reminders_enabled = p.keep_reminder_banner = false;
  expect_written_like_nlohmann(p, preferences_json(p));
  p.reminder_minutes.clear();
  // The second pass covers an empty reminder list and a null hyperfocusUntil.
  p.hyperfocus_until.reset();
  expect_written_like_nlohmann(p, preferences_json(p));

  // The one double: a value that is not finite is null; the others read back exactly.
  const double doubles[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            -0.0,
                            1e16,
                            9007199254740993.0,
                            1.5};
  for (double value : doubles) {
    p.font_scale = value;
    const std::string written = preferences_json(p);
    const ordered read = ordered::parse(written);
    // The two are compared as JSON values, so a NaN or infinity must come back as null to match.
    EXPECT_EQ(read, expected(p)) << written;
    if (std::isfinite(value)) {
      // -0.0 equals 0.0 as a value, so the sign is checked on its own to make sure the minus sign
      // survives.
      EXPECT_EQ(std::signbit(read["fontScale"].get<double>()), std::signbit(value)) << written;
    }
    // The rest of the text is nlohmann's, byte for byte.
    ordered without = read;
    without.erase("fontScale");
    ordered expected_without = expected(p);
    expected_without.erase("fontScale");
    // With fontScale removed, the remaining keys must dump exactly as nlohmann's, so only the
    // double's text may differ.
    EXPECT_EQ(dump(without), dump(expected_without));
  }
}

TEST(RecordExtremes, SnapshotsAndPlatformStatus) {
  Snapshot snapshot;
  // An empty snapshot gives empty arrays and a null resumeTaskId.
  EXPECT_EQ(snapshot_json(snapshot), dump(expected(snapshot)));
  const auto texts = edge_texts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    Task task;
    task.id = texts[i];
    // Titles run through the texts in reverse, so each task pairs two different edge texts.
    task.title = texts[texts.size() - 1 - i];
    task.created_at = i % 2 == 0 ? kMin : kMax;
    task.subtasks.push_back(Subtask{texts[i], texts[i], texts[i], kMax, true, kMin});
    snapshot.tasks.push_back(task);
    snapshot.notices.push_back(Notice{texts[i], "t", std::nullopt, "resume", kMin, texts[i]});
  }
  snapshot.preferences.theme = "dark";
  snapshot.resume_task_id = all_controls();
  EXPECT_EQ(snapshot_json(snapshot), dump(expected(snapshot)));
  // Appended to a text that is already there.
  std::string out = "[";
  write_snapshot_json(out, snapshot);
  // write_snapshot_json appends after the text already in out instead of replacing it.
  EXPECT_EQ(out, "[" + dump(expected(snapshot)));

  for (const std::string& text : texts) {
    // The last four fields take the edge text, so these status strings are escaped like every
    // other.
    PlatformStatus status{true, false, true, text, text, text, text};
    expect_written_like_nlohmann(status, platform_status_json(status));
  }
}

// Bytes that are not UTF-8 where the writer meets outside text (a file path, a message):
// each ill-formed sequence becomes U+FFFD as a JSON reader replaces them, so the text always
// reads back.
TEST(RecordExtremes, OutsideBytesAreMendedAsJsonReadersMendThem) {
  const std::string cases[] = {
      "\xFF",
      "/home/\xE9t\xE9/.local/share/vantoli", // Latin-1 file names
      "\xC0\x80",                             // overlong NUL
      "\xED\xA0\x80",                         // a surrogate written as UTF-8
      "\xF4\x90\x80\x80",                     // past U+10FFFF
      "\xE2\x82",                             // cut short at the end
      "\xE2\x82x",                            // cut short before a letter
      "\xF0\x9F\x98",                         // a 4-byte character missing its last byte
      "\x80\xBF\x80",                         // continuation bytes alone
      "\xC3\xA9\xC3",                         // é then a lone lead byte
      "\xF0\x9F\x98\x80\xF0\x9F\x98",
      std::string("a\0\xFE\x01\"", 5),
  };
  for (const std::string& bytes : cases) {
    // nlohmann's replace handler decides what each ill-formed sequence must become.
    const std::string want = dump(ordered(bytes));
    EXPECT_EQ(json_string(bytes), want) << want;
    // The mended text must also parse as JSON.
    EXPECT_TRUE(nlohmann::json::accept(json_string(bytes))) << want;
    PlatformStatus status;
    status.data_dir = bytes;
    EXPECT_EQ(platform_status_json(status), dump(expected(status))) << want;
  }
  // Every short byte string, as a fuzzer would try them.
  std::uint32_t seed = 1;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int length = 1 + round % 12;
    for (int i = 0; i < length; ++i) {
      // The fixed seed makes the 20000 strings the same on every run.
      seed = seed * 1103515245 + 12345;
      const int pick = static_cast<int>((seed >> 16) % 8);
      const unsigned char common[] = {0x80, 0xBF, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 'a'};
      // Seven picks in eight come from the fixed set; the eighth takes a byte from the seed, so
      // any byte value can appear.
      bytes += static_cast<char>(pick < 7 ? common[pick] : (seed >> 8) & 0xFF);
    }
    // ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(json_string(bytes), dump(ordered(bytes)));
  }
}

// What the readers take back from what the writer wrote, at the same edges.
TEST(RecordExtremes, ReadersTakeBackWhatTheWriterWrote) {
  Preferences p;
  p.theme = all_controls() + "\U0001F600";
  p.reminder_minutes = {kMin, kMax};
  p.daily_limit = kMin;
  p.hyperfocus_until = kMax;
  p.quiet_start = std::numeric_limits<std::uint32_t>::max();
  p.deadline_lead_minutes = kMax;
  p.font_scale = std::numeric_limits<double>::max();
  // The text is read back with parse_preferences_text and must equal p in every field, the int64,
  // uint32 and double limits included.
  auto read = parse_preferences_text(preferences_json(p));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, p);

  ordered input = {{"title", all_controls()},
                   {"note", "\U0001F600"},
                   {"dueAt", kMin},
                   {"subtasks", {"", all_controls()}}};
  // The input is dumped and parsed again, so the reader gets a value as it would arrive from text.
  auto task = read_task_input_arg(nlohmann::json::parse(input.dump()));
  ASSERT_TRUE(task) << task.error();
  EXPECT_EQ(task->title, all_controls());
  EXPECT_EQ(task->due_at, kMin);
  EXPECT_EQ(task->subtasks, (std::vector<std::string>{"", all_controls()}));
}

} // namespace
} // namespace vantoli
