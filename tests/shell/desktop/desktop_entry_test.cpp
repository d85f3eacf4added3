/*
 * Checks how a desktop entry for starting the program is written and read. quote_exec_argument
 * applies the Exec quoting and then the key file's string escaping. exec_line builds the Exec
 * value from those pieces, and autostart_entry_text wraps it in a whole entry. entry_enabled reads
 * an entry's Hidden key. The read_by_glib helper parses the written text with GLib's key-file and
 * shell parsers, so the escaping is proven by a real reader.
 */
#include "shell/desktop/desktop_entry.hpp"

#include <string>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vantoli::shell::desktop {
namespace {

// Taking /x\y as a worked case: the Exec quoting makes it /x\\y, and the string escaping doubles
// each backslash again, giving /x\\\\y. A percent becomes %% because it starts field codes. Other
// shell characters stay as they are inside the quotes.
TEST(DesktopEntryQuoting, QuotesEveryReservedCharacterAsTheRulesSay) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"/usr/bin/vantoli", R"("/usr/bin/vantoli")"},
      {"/home/a b/vantoli", R"("/home/a b/vantoli")"},
      // Each reserved character takes its quoting escape, whose backslash the string value
      // escapes again: two backslashes before ", ` and $, four for a backslash itself.
      {R"(/x"y)", R"("/x\\"y")"},
      {"/x`y", R"("/x\\`y")"},
      {"/x$HOME", R"("/x\\$HOME")"},
      {R"(/x\y)", R"("/x\\\\y")"},
      {"/a\nb\tc\rd", R"("/a\nb\tc\rd")"},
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

// These bytes are refused, not escaped.
TEST(DesktopEntryQuoting, RefusesControlCharactersAKeyFileCannotHold) {
  for (const char* argument : {"/a\x01b", "/a\x1b", "/a\x7f"}) {
    EXPECT_FALSE(quote_exec_argument(argument)) << argument;
  }
}

// The program is always quoted. An argument with a space is quoted, while --autostart and --x=1
// stay bare.
TEST(DesktopEntryQuoting, ExecLineQuotesTheProgramAndKeepsPlainArguments) {
  auto line = exec_line("/opt/my apps/vantoli", {"--autostart"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"("/opt/my apps/vantoli" --autostart)");

  line = exec_line("/v", {"two words", "--x=1"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"("/v" "two words" --x=1)");
}

// A relative or empty program, or a control byte in any argument, refuses the whole line.
TEST(DesktopEntryQuoting, ExecLineNeedsAnAbsoluteProgram) {
  EXPECT_FALSE(exec_line("vantoli", {"--autostart"}));
  EXPECT_FALSE(exec_line("", {}));
  EXPECT_FALSE(exec_line("/v", {"a\x01b"}));
}

// TryExec holds the bare path and Exec the quoted one. A newline in the name is refused, since it
// would start a new key.
TEST(DesktopEntryText, StartsTheProgramWithItsArguments) {
  auto text = autostart_entry_text("Vantoli", "/usr/bin/vantoli", {"--autostart"});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Vantoli\n"
                   "TryExec=/usr/bin/vantoli\n"
                   "Exec=\"/usr/bin/vantoli\" --autostart\n"
                   "Terminal=false\n");
  EXPECT_TRUE(entry_enabled(*text));
  EXPECT_FALSE(autostart_entry_text("Van\ntoli", "/v", {}));
}

// Reads the entry back as GLib's desktop-entry reader does: TryExec as the key file's string
// value; Exec as that value, then the Exec quoting, then the field code %% for a literal %.
struct ReadBack {
  std::string try_exec;
  std::vector<std::string> argv;
};

// The text goes through a temporary file because the key file is loaded from a path. A failure is
// recorded with ADD_FAILURE and the partial result is still returned, so the caller's comparison
// fails as well.
ReadBack read_by_glib(const std::string& text) {
  gchar* path = nullptr;
  gint fd = g_file_open_tmp("vantoli-entry-XXXXXX.desktop", &path, nullptr);
  EXPECT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(g_file_set_contents(path, text.data(), static_cast<gssize>(text.size()), nullptr));
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  ReadBack read;
  if (!g_key_file_load_from_file(file, path, G_KEY_FILE_NONE, &error)) {
    ADD_FAILURE() << "key file refused: " << error->message;
    g_error_free(error);
  } else if (gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", &error)) {
    gint argc = 0;
    gchar** parsed = nullptr;
    if (g_shell_parse_argv(exec, &argc, &parsed, &error)) {
      for (gint i = 0; i < argc; ++i) {
        std::string arg = parsed[i];
        // Erasing one % of a pair leaves the other at the same index, so searching from the next
        // index skips it: %%%% becomes %%.
        for (auto at = arg.find("%%"); at != std::string::npos; at = arg.find("%%", at + 1)) {
          arg.erase(at, 1);
        }
        read.argv.push_back(std::move(arg));
      }
      g_strfreev(parsed);
    } else {
      ADD_FAILURE() << "Exec refused: " << error->message << " in " << exec;
      g_error_free(error);
    }
    g_free(exec);
    // A missing TryExec leaves try_exec empty, which the caller's comparison catches.
    if (gchar* try_exec = g_key_file_get_string(file, "Desktop Entry", "TryExec", nullptr)) {
      read.try_exec = try_exec;
      g_free(try_exec);
    }
  } else {
    ADD_FAILURE() << "Exec unreadable: " << error->message;
    g_error_free(error);
  }
  // Runs on every path, so no temporary file or key file outlives a call.
  g_key_file_free(file);
  g_unlink(path);
  g_free(path);
  return read;
}

// Each path mixes shell metacharacters, field codes such as %u, line breaks or non-ASCII text, and
// each must come back byte for byte as the first argument and as TryExec.
TEST(DesktopEntryText, GlibReadsBackTheProgramItsArgumentsAndTryExecForHostilePaths) {
  const char* programs[] = {
      "/opt/Mes Apps/vantoli",
      "/home/u/we$ird \"dir\"/vantoli",
      "/home/u/$(touch x)/vantoli",
      "/home/u/`id`/vantoli",
      "/home/u/back\\slash\\/vantoli",
      "/home/u/100%/%u %f/vantoli",
      "/home/u/Bureau/Éléments — « à part »/vantoli",
      "/home/u/new\nline/tab\there/vantoli",
      "/home/u/it's; rm -rf ~ | cat & <x> *?[a] #c/vantoli",
      "/home/u/\\\"$`%\\n/vantoli",
  };
  for (const char* program : programs) {
    auto text = autostart_entry_text("Vantoli", program, {"--autostart"});
    ASSERT_TRUE(text) << program;
    auto read = read_by_glib(*text);
    EXPECT_EQ(read.argv, (std::vector<std::string>{program, "--autostart"})) << *text;
    // The desktop looks for this very file before it starts the entry.
    EXPECT_EQ(read.try_exec, program) << *text;
  }
}

// An entry counts only with a [Desktop Entry] group. Only the plain Hidden key inside that group
// matters, and its value, trimmed of spaces and a carriage return, must be exactly true, so True,
// Hidden[fr] or a Hidden in another group leave it enabled.
TEST(DesktopEntryReading, EnabledUnlessHiddenIsTrue) {
  struct Case {
    const char* text;
    bool enabled;
  };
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
