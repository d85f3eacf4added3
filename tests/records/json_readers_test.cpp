/*
 * Checks the accepted forms and the error messages of read_task_input_arg, read_preferences_arg
 * and parse_preferences_text. Each reader takes a JSON value either as an object with named keys
 * or as an array that holds the fields in declared order. Each reports one problem as a single
 * message text. The preferences cases start from full_preferences, the writer's output for a
 * default Preferences, and change one key, so each message comes from that key alone.
 */
#include "records/json_readers.hpp"

#include <gtest/gtest.h>

#include "records/json_writer.hpp"

namespace vantoli {
namespace {

using nlohmann::json;

// Returns "ok" on success, so one EXPECT_EQ can compare success and every message alike.
std::string task_input_error(const char* text) {
  auto read = read_task_input_arg(json::parse(text));
  return read ? "ok" : read.error();
}

std::string preferences_error(const json& value) {
  auto read = read_preferences_arg(value);
  return read ? "ok" : read.error();
}

TEST(TaskInputReader, ObjectAndArrayForms) {
  for (const char* text :
       {R"({"title":"A","note":"","subtasks":[]})",
        R"({"title":"A","note":"","subtasks":[],"dueAt":null})", R"(["A","",null,[]])"}) {
    auto read = read_task_input_arg(json::parse(text));
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read->title, "A");
    EXPECT_FALSE(read->due_at);
    EXPECT_TRUE(read->subtasks.empty());
  }
  auto read = read_task_input_arg(
      json::parse(R"({"title":"A","note":"n","dueAt":-3,"subtasks":["x","y"]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->due_at, -3);
  EXPECT_EQ(read->subtasks, (std::vector<std::string>{"x", "y"}));
}

TEST(TaskInputReader, Messages) {
  struct Case {
    const char* input;
    const char* message;
  } cases[] = {
      {R"({"title":"A","note":"","subtasks":[],"extra":1})",
       "unknown field `extra`, expected one of `title`, `note`, `dueAt`, `subtasks`"},
      {R"({"note":"","subtasks":[]})", "missing field `title`"},
      {R"({})", "missing field `title`"},
      {R"({"title":"A","note":"","subtasks":[],"dueAt":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"title":"A","note":"","subtasks":[],"dueAt":1e3})",
       "invalid type: floating point `1000.0`, expected i64"},
      {R"({"title":"A","note":"","subtasks":[],"dueAt":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      // Beyond every 64-bit integer the number is a float, named by its shortest decimal.
      {R"({"title":"A","note":"","subtasks":[],"dueAt":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      {R"({"title":"A","note":"","subtasks":[],"dueAt":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {R"({"title":"A","note":"","subtasks":[],"dueAt":1e300})",
       "invalid type: floating point `1e300`, expected i64"},
      {R"({"title":5,"note":"","subtasks":[]})", "invalid type: integer `5`, expected a string"},
      {R"({"title":"A","note":null,"subtasks":[]})", "invalid type: null, expected a string"},
      {R"({"title":"A","note":"","subtasks":"x"})",
       "invalid type: string \"x\", expected a sequence"},
      {R"({"title":"A","note":"","subtasks":[true]})",
       "invalid type: boolean `true`, expected a string"},
      // Keys are met in ascending byte order: `dueAt` before `title`.
      {R"({"title":1,"dueAt":"x"})", "invalid type: string \"x\", expected i64"},
      {R"(["A",""])", "invalid length 2, expected struct TaskInput with 4 elements"},
      {R"(["A","",null])", "invalid length 3, expected struct TaskInput with 4 elements"},
      {R"(["A","",null,[],1])", "invalid length 5, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct TaskInput"},
      {R"("t")", "invalid type: string \"t\", expected struct TaskInput"},
      {R"(7)", "invalid type: integer `7`, expected struct TaskInput"},
  };
  // Each input gives exactly one message: an extra key, a missing key, a float, a number past
  // int64, a wrong type or a wrong array length. 9223372036854775808 is one past the int64 maximum
  // but fits in 64 unsigned bits, so it is named an integer value; 2^64 and one below the int64
  // minimum are named as floats. 1e3 is whole but written as a float, and integer fields take no
  // floats.
  for (const auto& c : cases) {
    EXPECT_EQ(task_input_error(c.input), c.message) << c.input;
  }
}

// Every key is present with the writer's own values, a base the tests below change one key at a
// time.
json full_preferences() {
  return json::parse(preferences_json(Preferences{}));
}

TEST(PreferencesReader, RoundTripAndOptionalKeys) {
  Preferences custom;
  custom.theme = "dark";
  custom.font_scale = 1.25;
  custom.hyperfocus_until = 99;
  custom.keep_reminder_banner = false;
  auto read = read_preferences_arg(json::parse(preferences_json(custom)));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, custom);

  json partial = full_preferences();
  partial.erase("notificationsEnabled");
  partial.erase("keepReminderBanner");
  partial.erase("hyperfocusUntil");
  // Missing notificationsEnabled and keepReminderBanner read as false, and a missing
  // hyperfocusUntil reads as empty; other keys would fail as missing fields.
  read = read_preferences_arg(partial);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->notifications_enabled);
  EXPECT_FALSE(read->keep_reminder_banner);
  EXPECT_FALSE(read->hyperfocus_until);
}

TEST(PreferencesReader, ArrayForm) {
  // Values in declared order, as the writer puts them.
  json ordered = json::parse(
      R"(["calm",1.5,true,false,true,true,[1,2,3,4],5,null,true,9,17,0,true,true,true])");
  auto read = read_preferences_arg(ordered);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->theme, "calm");
  EXPECT_EQ(read->quiet_start, 9u);
  EXPECT_TRUE(read->keep_reminder_banner);

  // Index 15 is keepReminderBanner; without it the 15-element array still reads, with false in its
  // place.
  ordered.erase(15);
  read = read_preferences_arg(ordered);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->keep_reminder_banner);

  json short_array = json::parse(R"(["calm",1.5,true,false,true,true,[1,2,3,4],5])");
  // 8 elements fall short of the 15 the array form needs, yet the message names all 16.
  EXPECT_EQ(preferences_error(short_array),
            "invalid length 8, expected struct Preferences with 16 elements");
  json before_optional = json::parse(R"(["calm",1.5,true,false,true])");
  EXPECT_EQ(preferences_error(before_optional),
            "invalid length 6, expected struct Preferences with 16 elements");
  json long_array = json::parse(
      R"(["calm",1.5,true,false,true,true,[1,2,3,4],5,null,true,9,17,0,true,true,true,1])");
  EXPECT_EQ(preferences_error(long_array), "invalid length 17, expected fewer elements in array");
}

TEST(PreferencesReader, Messages) {
  json p = full_preferences();
  p["quietStart"] = -1;
  // u32 fields reject -1, and below they reject 4294967296, one past the uint32 maximum.
  EXPECT_EQ(preferences_error(p), "invalid value: integer `-1`, expected u32");
  p = full_preferences();
  p["quietEnd"] = 4294967296;
  EXPECT_EQ(preferences_error(p), "invalid value: integer `4294967296`, expected u32");
  p = full_preferences();
  p.erase("theme");
  p.erase("dailyLimit");
  // dailyLimit sorts before theme, yet the report names theme, the first missing field in declared
  // order.
  EXPECT_EQ(preferences_error(p), "missing field `theme`");
  p = full_preferences();
  p["reminderMinutes"] = json::parse("[1,2.5]");
  EXPECT_EQ(preferences_error(p), "invalid type: floating point `2.5`, expected i64");
  p = full_preferences();
  p["fontScale"] = "1";
  EXPECT_EQ(preferences_error(p), "invalid type: string \"1\", expected f64");
  p = full_preferences();
  p["calmMode"] = nullptr;
  EXPECT_EQ(preferences_error(p), "invalid type: null, expected a boolean");
  p = full_preferences();
  p["zzz"] = 1;
  EXPECT_EQ(preferences_error(p),
            "unknown field `zzz`, expected one of `theme`, `fontScale`, `dyslexiaFont`, "
            "`calmMode`, `remindersEnabled`, `notificationsEnabled`, `reminderMinutes`, "
            "`dailyLimit`, `hyperfocusUntil`, `privacyMode`, `quietStart`, `quietEnd`, "
            "`deadlineLeadMinutes`, `onboardingDone`, `optionalWindow`, `keepReminderBanner`");
  // A whole number is a valid f64.
  p = full_preferences();
  p["fontScale"] = 1;
  // An integer is accepted for the f64 fontScale, while integer fields reject any float.
  EXPECT_EQ(preferences_error(p), "ok");
  // An empty array or a value of another JSON type is rejected as a whole before any field is
  // read.
  EXPECT_EQ(preferences_error(json::parse("{\"x\":[]}").at("x")),
            "invalid length 0, expected struct Preferences with 16 elements");
  EXPECT_EQ(preferences_error(json::object({{"a", 1}}).at("a")),
            "invalid type: integer `1`, expected struct Preferences");
}

TEST(PreferencesText, StoredTextRules) {
  const std::string stored = preferences_json(Preferences{});
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {
      {stored, true},
      {" \t\r\n" + stored + "  \n", true},
      {stored + "x", false},
      {stored + "{}", false},
      // Only JSON whitespace may surround the record: no byte-order mark, nothing after a NUL.
      {"\xEF\xBB\xBF" + stored, false},
      {stored + std::string("\0garbage", 8), false},
      {stored + std::string(1, '\0'), false},
      {std::string(1, '\0') + stored, false},
      {stored + "\f", false},
      {"", false},
      {"null", false},
      {"\"settings\"", false},
      {"{\"theme\":\"dark\"," + stored.substr(1), false}, // theme written twice
      {"[\"system\",1.0,false,false,true,false,[20,10,10,30],12,null,false,22,8,15,false,false]",
       true},
  };
  // Space, tab, CR and LF may surround the record, but a form feed may not. Only has_value is
  // checked here, not the message for each rejection.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_preferences_text(c.text).has_value(), c.readable) << c.text;
  }
  // A duplicate inside a nested object does not hide a duplicate at the top, and keys of
  // sibling objects do not clash.
  EXPECT_FALSE(parse_preferences_text("{\"a\":{\"b\":1},\"a\":2}").has_value());
}

} // namespace
} // namespace vantoli
