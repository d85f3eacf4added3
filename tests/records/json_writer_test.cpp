/*
 * Pins the exact JSON text the record writer produces: key order, null for absent timestamps,
 * string escaping, the double format, and the preferences, notice, snapshot and platform-status
 * objects. Each test builds a record in memory, calls one writer function and compares the whole
 * output string, so any change in key order, spacing or number form fails here. The escaping test
 * also parses each output with nlohmann::json and checks its length, so an escape must both read
 * back correctly and add exactly the expected bytes.
 */
#include "records/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace vantoli {
namespace {

// Text fields mix accented letters, a newline, quotes and a backslash, and the two subtasks differ
// in having a completion time, so one write covers escaping and both the filled and the null form
// of an optional timestamp.
Task sample_task() {
  Task task;
  task.id = "t1";
  task.title = "Écrire « le plan »";
  task.note = "ligne 1\nligne \"2\"\\";
  task.status = TaskStatus::InProgress;
  // A negative timestamp checks that signed integers are written with their minus sign.
  task.started_at = -5;
  task.created_at = 10;
  task.updated_at = 20;
  task.version = 3;
  task.subtasks.push_back(Subtask{"s1", "t1", "Étape", 0, true, 15});
  task.subtasks.push_back(Subtask{"s2", "t1", "Suite", 1, false, std::nullopt});
  return task;
}

TEST(JsonWriter, TaskKeysInOrderWithNullsAndEscapes) {
  std::string out;
  write_task_json(out, sample_task());
  // Unset task timestamps such as dueAt and pausedAt are written as null, not left out, and
  // non-ASCII text passes through unescaped.
  EXPECT_EQ(out, R"({"id":"t1","title":"Écrire « le plan »","note":"ligne 1\nligne \"2\"\\",)"
                 R"("status":"in_progress","dueAt":null,"startedAt":-5,"pausedAt":null,)"
                 R"("completedAt":null,"createdAt":10,"updatedAt":20,"version":3,"subtasks":[)"
                 R"({"id":"s1","taskId":"t1","title":"Étape","position":0,"isDone":true,)"
                 R"("completedAt":15},{"id":"s2","taskId":"t1","title":"Suite","position":1,)"
                 R"("isDone":false,"completedAt":null}]})");
}

TEST(JsonWriter, ControlCharactersAreEscaped) {
  EXPECT_EQ(json_string(std::string("a\x01\tb\x1f", 5)), R"("a\u0001\tb\u001f")");
  // Multibyte UTF-8 and the DEL byte 0x7f lie outside the escape range, so they are copied
  // unchanged.
  EXPECT_EQ(json_string("Étape « 1 » — déjà\x7f"), "\"Étape « 1 » — déjà\x7f\"");
}

// Texts are scanned several bytes at a time: every byte that needs an escape is found at
// every position of short and longer texts, and nothing else is changed.
TEST(JsonWriter, EscapesAreFoundAtEveryPosition) {
  // The fillers are one byte and two bytes long, so the byte under test falls at both even and odd
  // byte offsets of a multi-byte scan.
  for (std::string filler : {"x", "é"}) {
    for (char c : {'\x01', '\x1f', '"', '\\', '\n', ' ', '\x7f', 'a'}) {
      const bool escaped = static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
      const std::size_t added = !escaped ? 0 : (c == '\n' || c == '"' || c == '\\') ? 1 : 5;
      // Lengths from 1 to 26 units give texts both shorter and several times longer than a
      // multi-byte scan step.
      for (std::size_t length = 1; length <= 26; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) {
            text += i == at ? std::string(1, c) : filler;
          }
          const std::string written = json_string(text);
          EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), text) << written;
          // The length check catches an escape that still parses but is not the expected form. The
          // 2 counts the surrounding quotes.
          EXPECT_EQ(written.size(), text.size() + 2 + added) << written;
        }
      }
    }
  }
}

// Defaults are fixed as exact text, so changing any default value or the order of keys in
// Preferences shows up here. A whole-number fontScale keeps its ".0".
TEST(JsonWriter, DefaultPreferencesAreTheStoredText) {
  EXPECT_EQ(preferences_json(Preferences{}),
            R"({"theme":"system","fontScale":1.0,"dyslexiaFont":false,"calmMode":false,)"
            R"("remindersEnabled":true,"notificationsEnabled":false,)"
            R"("reminderMinutes":[20,10,10,30],"dailyLimit":12,"hyperfocusUntil":null,)"
            R"("privacyMode":false,"quietStart":22,"quietEnd":8,"deadlineLeadMinutes":15,)"
            R"("onboardingDone":false,"optionalWindow":false,"keepReminderBanner":true})");
}

// Plain decimal is used from 1e-4 up to below 1e16, and exponent form outside that range, as the
// cases show. Every case must also read back to the same double.
TEST(JsonWriter, DoublesAreTheShortestDecimalThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {1.25, "1.25"},
      {1.5, "1.5"},
      {1.1, "1.1"},
      {100.0, "100.0"},
      {0.0, "0.0"},
      {-2.0, "-2.0"},
      {1.0 / 3, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {123456.789, "123456.789"},
      {9999999999999998.0, "9999999999999998.0"},
      // Exponent form outside [1e-4, 1e16): never hundreds of digits.
      {1e16, "1e16"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {-9223372036854775809.0, "-9.223372036854776e18"},
      {123456789012345678901234567890.0, "1.2345678901234568e29"},
      {1e-7, "1e-7"},
      {0.00009, "9e-5"},
      {1e300, "1e300"},
      {-2.5e-300, "-2.5e-300"},
  };
  for (const auto& c : cases) {
    std::string out;
    write_json_double(out, c.value);
    EXPECT_EQ(out, c.text);
    // std::stod on the written text must give back the same double, so the shortest form never
    // loses precision.
    EXPECT_EQ(std::stod(out), c.value) << out;
  }
  std::string out;
  // JSON has no number for infinity, so the writer puts null in its place.
  write_json_double(out, std::numeric_limits<double>::infinity());
  EXPECT_EQ(out, "null");
}

TEST(JsonWriter, NoticeLeavesOutAnAbsentTitle) {
  // The third field is the task title, absent here.
  Notice notice{"n1",      "t1", std::nullopt,
                "stage_1", 42,   "Une tâche attend votre attention dans Vantoli."};
  // An absent taskTitle is left out entirely. A task's absent timestamps, by contrast, are written
  // as null.
  EXPECT_EQ(notice_json(notice), R"({"id":"n1","taskId":"t1","kind":"stage_1","emittedAt":42,)"
                                 R"("message":"Une tâche attend votre attention dans Vantoli."})");
  notice.task_title = "Lire";
  EXPECT_EQ(notice_json(notice),
            R"({"id":"n1","taskId":"t1","taskTitle":"Lire","kind":"stage_1",)"
            R"("emittedAt":42,"message":"Une tâche attend votre attention dans Vantoli."})");
}

// resumeTaskId is written as null when unset, never omitted, and it comes after notices.
TEST(JsonWriter, SnapshotAlwaysHasResumeTaskId) {
  Snapshot snapshot;
  const std::string preferences = preferences_json(snapshot.preferences);
  EXPECT_EQ(snapshot_json(snapshot), R"({"tasks":[],"preferences":)" + preferences +
                                         R"(,"notices":[],"resumeTaskId":null})");
  snapshot.resume_task_id = "t1";
  Task task_a;
  task_a.id = "t1";
  task_a.title = "A";
  snapshot.tasks.push_back(task_a);
  snapshot.notices.push_back(Notice{"n1", "t1", std::nullopt, "resume", 1, "m"});
  std::string task;
  // The expected task text comes from write_task_json itself, so this test checks only how
  // snapshot_json joins and orders the parts.
  write_task_json(task, snapshot.tasks[0]);
  EXPECT_EQ(
      snapshot_json(snapshot),
      R"({"tasks":[)" + task + R"(],"preferences":)" + preferences +
          R"(,"notices":[{"id":"n1","taskId":"t1","kind":"resume","emittedAt":1,"message":"m"}],"resumeTaskId":"t1"})");
}

TEST(JsonWriter, PlatformStatus) {
  // The six fields map in order to the keys shown below: three booleans, then three status texts,
  // then the data directory.
  PlatformStatus s{true, false, true, "granted", "off", "no", "/home/u/.local/share/x"};
  EXPECT_EQ(platform_status_json(s),
            R"({"autostartEnabled":true,"trayAvailable":false,"shortcutAvailable":true,)"
            R"("notifications":"granted","doNotDisturb":"off","fullscreen":"no",)"
            R"("dataDir":"/home/u/.local/share/x"})");
}

} // namespace
} // namespace vantoli
