/*
 * Tests writing and reading XDG desktop entries. It covers quoting one Exec argument, building the
 * Exec line and the autostart entry text, and deciding from an entry's text whether it is enabled.
 */
#include "shell/desktop/desktop_entry.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

TEST(DesktopEntryQuoting, QuotesEveryReservedCharacterAsTheRulesSay) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  // Each argument is wrapped in double quotes. ", ` and $ get one backslash, % is doubled, and
  // shell characters and UTF-8 pass as they are. An empty argument becomes "".
  const Case cases[] = {
      {"/usr/bin/vantoli", R"("/usr/bin/vantoli")"},
      {"/home/a b/vantoli", R"("/home/a b/vantoli")"},
      {R"(/x"y)", R"("/x\"y")"},
      {"/x`y", R"("/x\`y")"},
      {"/x$HOME", R"("/x\$HOME")"},
      // A literal backslash takes four: quoting escape, then the string value's escape.
      {R"(/x\y)", R"("/x\\\\y")"},
      {"/100%/v", R"("/100%%/v")"},
      {"/a;b|c&d<e>f~g*h?i#j(k)l'm", R"("/a;b|c&d<e>f~g*h?i#j(k)l'm")"},
      {"/ét\xc3\xa9/v", "\"/ét\xc3\xa9/v\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    auto quoted = quote_exec_argument(c.argument);
    ASSERT_TRUE(quoted) << c.argument;
    EXPECT_EQ(*quoted, c.quoted) << c.argument;
  }
}

TEST(DesktopEntryQuoting, RefusesControlCharacters) {
  // Newline, carriage return, tab and DEL make quoting fail instead of producing an entry.
  for (const char* argument : {"/a\nb", "/a\rb", "/a\tb", "/a\x7f"}) {
    EXPECT_FALSE(quote_exec_argument(argument)) << argument;
  }
}

TEST(DesktopEntryQuoting, ExecLineQuotesTheProgramAndKeepsPlainArguments) {
  auto line = exec_line("/opt/my apps/vantoli", {"--autostart"});
  ASSERT_TRUE(line);
  // The program is always quoted; arguments are quoted only when needed, as "two words" is while
  // --x=1 is not.
  EXPECT_EQ(*line, R"("/opt/my apps/vantoli" --autostart)");

  line = exec_line("/v", {"two words", "--x=1"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"("/v" "two words" --x=1)");
}

TEST(DesktopEntryQuoting, ExecLineNeedsAnAbsoluteProgram) {
  // Relative or empty programs are refused, as is any argument with a newline.
  EXPECT_FALSE(exec_line("vantoli", {"--autostart"}));
  EXPECT_FALSE(exec_line("", {}));
  EXPECT_FALSE(exec_line("/v", {"a\nb"}));
}

TEST(DesktopEntryText, StartsTheProgramWithItsArguments) {
  auto text = autostart_entry_text("Vantoli", "/usr/bin/vantoli", {"--autostart"});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Vantoli\n"
                   "Exec=\"/usr/bin/vantoli\" --autostart\n"
                   "Terminal=false\n");
  // The written entry reads back as enabled.
  EXPECT_TRUE(entry_enabled(*text));
  // A newline in the name is refused, since it would begin another line of the entry.
  EXPECT_FALSE(autostart_entry_text("Van\ntoli", "/v", {}));
}

TEST(DesktopEntryReading, EnabledUnlessHiddenIsTrue) {
  struct Case {
    const char* text;
    bool enabled;
  };
  // Only Hidden=true inside the [Desktop Entry] group disables, and spaces around = and a trailing
  // CR are tolerated. Other casing, localized or prefixed keys, and a Hidden key in a later group
  // do not count. Text with no [Desktop Entry] group reads as not enabled.
  const Case cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/v\n", true},
      {"[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true \r\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nHidden=True\n", true},
      {"[Desktop Entry]\nHidden[fr]=true\n", true},
      {"[Desktop Entry]\nX-Hidden=true\n", true},
      {"# comment\n\n[Desktop Entry]\nName=V", true},
      {"[Desktop Entry]\n[Other]\nHidden=true\n", true},
      {"[Other]\nType=Application\n", false},
      {"", false},
      {"not an entry", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_enabled(c.text), c.enabled) << c.text;
  }
}

} // namespace
} // namespace vantoli::shell::desktop
