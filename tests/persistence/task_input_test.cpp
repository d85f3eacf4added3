/*
 * Tests task-input validation without a database. validate_title is checked on its length limit
 * and on which characters it refuses. validate_task_input is checked on trimming in place and on
 * which message wins when several fields are wrong. Tables pair each input with its outcome, and a
 * failure is checked by its exact message constant.
 */
#include "persistence/task_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoli {
namespace {

// Repeats a byte sequence so that a string's byte length and character count can differ.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

TEST(ValidateTitle, LimitsAndControlCharacters) {
  struct Case {
    std::string title;
    bool ok;
  };
  // The limit is 240 characters, not bytes: 240 two-byte é pass at 480 bytes, while 241 of either
  // kind fail. Tab, line breaks, NUL, DEL, the C1 controls shown and a stray 0xFF byte are
  // refused, while a no-break space inside the title passes.
  const std::vector<Case> cases = {
      {"", false},
      {"a", true},
      {repeat("\xC3\xA9", 240), true}, // 480 bytes, 240 characters
      {repeat("\xC3\xA9", 241), false},
      {repeat("a", 240), true},
      {repeat("a", 241), false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\rb", false},
      {std::string("a\0b", 3), false},
      {"a\x7F"
       "b",
       false},
      {"a\xC2\x85"
       "b",
       false}, // U+0085
      {"a\xC2\x9F"
       "b",
       false}, // U+009F
      {"a\xC2\xA0"
       "b",
       true}, // no-break space inside
      {"\xF0\x9F\x98\x80 \xD0\x96", true},
      {"a\xFF", false},
  };
  // Every refusal, whatever its cause, carries kTitleMessage.
  for (const Case& c : cases) {
    const Status result = validate_title(c.title);
    EXPECT_EQ(result.has_value(), c.ok) << c.title;
    if (!result) {
      EXPECT_EQ(result.error(), kTitleMessage);
    }
  }
}

TEST(ValidateTaskInput, TrimsEveryTextInPlace) {
  // Trimming also removes non-ASCII space, such as the no-break space after the title, from every
  // text.
  TaskInput input{"  Écrire \xC2\xA0",
                  "\n note \t",
                  std::nullopt,
                  {" un ", "\xE3\x80\x80"
                           "deux"}};
  ASSERT_TRUE(validate_task_input(input));
  EXPECT_EQ(input.title, "Écrire");
  EXPECT_EQ(input.note, "note");
  EXPECT_EQ(input.subtasks, (std::vector<std::string>{"un", "deux"}));
}

TEST(ValidateTaskInput, MessagesInOrder) {
  struct Case {
    const char* name;
    TaskInput input;
    std::string_view message; // empty: passes
  };
  // 101 entries is one over the 100-step limit; each one is blank as well.
  const std::vector<std::string> blank_steps(101, " ");
  // The order of checks is title, then note, then step count, then each step, then due date. A bad
  // step reports kTitleMessage, and the count is judged before blank steps. The note allows 10000
  // characters, line breaks and tabs, but not ill-formed UTF-8. The due date must lie within [0,
  // kMaxTime].
  const std::vector<Case> cases = {
      {"blank title", {"   ", "", std::nullopt, {}}, kTitleMessage},
      {"title wins over note", {"", repeat("a", 10001), std::nullopt, {}}, kTitleMessage},
      {"note 10000", {"t", repeat("\xC3\xA9", 10000), std::nullopt, {}}, ""},
      {"note 10001", {"t", repeat("a", 10001), std::nullopt, {}}, kNoteMessage},
      {"note with breaks", {"t", "l1\nl2\r\n\tl3", std::nullopt, {}}, ""},
      {"note ill-formed", {"t", "a\xC3", std::nullopt, {}}, kNoteMessage},
      {"100 steps", {"t", "", std::nullopt, std::vector<std::string>(100, "s")}, ""},
      {"101 blank steps", {"t", "", std::nullopt, blank_steps}, kStepCountMessage},
      {"one blank step", {"t", "", std::nullopt, {"a", " ", "b"}}, kTitleMessage},
      {"step with a line feed", {"t", "", std::nullopt, {"a\nb"}}, kTitleMessage},
      {"step count before due date", {"t", "", -1, blank_steps}, kStepCountMessage},
      {"due 0", {"t", "", 0, {}}, ""},
      {"due at the bound", {"t", "", kMaxTime, {}}, ""},
      {"due past the bound", {"t", "", kMaxTime + 1, {}}, kDueDateMessage},
      {"due negative", {"t", "", -1, {}}, kDueDateMessage},
  };
  // Each case is copied because validate_task_input trims the input it is given in place.
  for (Case c : cases) {
    const Status result = validate_task_input(c.input);
    if (c.message.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), c.message) << c.name;
    }
  }
}

} // namespace
} // namespace vantoli
