/*
 * Tests the shell's access control: which command names count as shell commands, whether a
 * capability lets a given window run a command, and the refusal texts. app_capability builds a
 * capability named "main" that grants only the event listen and unlisten commands, each to the
 * main and reminder windows.
 */
#include "shell/core/acl.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

Capability app_capability() {
  const std::vector<std::string> windows{"main", "reminder"};
  return {"main", {{"plugin:event|listen", windows}, {"plugin:event|unlisten", windows}}};
}

// Detection is a case-sensitive prefix test on "plugin:" with no trimming, and the bare prefix
// already counts.
TEST(Acl, ShellCommandsAreThoseOfThePluginNamespace) {
  EXPECT_TRUE(is_shell_command("plugin:event|listen"));
  EXPECT_TRUE(is_shell_command("plugin:window|show"));
  EXPECT_TRUE(is_shell_command("plugin:"));
  EXPECT_FALSE(is_shell_command("get_snapshot"));
  EXPECT_FALSE(is_shell_command("Plugin:event|listen"));
  EXPECT_FALSE(is_shell_command(" plugin:event|listen"));
}

TEST(Acl, OnlyTheTwoEventCommandsForTheTwoWindows) {
  struct Case {
    const char* command;
    const char* window;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:event|listen", "main", true},
      {"plugin:event|unlisten", "main", true},
      {"plugin:event|listen", "reminder", true},
      {"plugin:event|unlisten", "reminder", true},
      {"plugin:event|emit", "main", false},
      {"plugin:window|show", "main", false},
      {"plugin:notification|notify", "reminder", false},
      {"plugin:event|listen", "other", false},
      {"plugin:event|listen", "Main", false},
      {"plugin:event|listen ", "main", false},
      {"plugin:event|listen", "", false},
  };
  // Command and window must match exactly. There is no case folding and no trimming of trailing
  // spaces, and an empty window matches nothing.
  auto capability = app_capability();
  for (const auto& c : cases) {
    EXPECT_EQ(permitted(capability, c.command, c.window), c.allowed)
        << c.command << " from " << c.window;
  }
}

// The messages echo the command byte for byte, so a trailing space shows up as a double space.
TEST(Acl, RefusalTextsNameTheCommandAsSent) {
  EXPECT_EQ(not_allowed_message("plugin:window|show"),
            "Command plugin:window|show not allowed by ACL");
  EXPECT_EQ(not_found_message("quit_app "), "Command quit_app  not found");
  EXPECT_EQ(not_found_message("Quit_app"), "Command Quit_app not found");
}

} // namespace
} // namespace vantoli::shell
