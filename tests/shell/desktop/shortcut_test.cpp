/*
 * Tests translating "Modifier+Key" accelerators into GTK notation. It covers modifier aliases,
 * letter case and named keys, and the inputs that must be refused.
 */
#include "shell/desktop/shortcut.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

TEST(ShortcutAccelerator, TranslatesToGtkNotation) {
  struct Case {
    const char* accelerator;
    const char* gtk;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+Space", "<Control><Shift>space"},
      {"CmdOrCtrl+Alt+K", "<Control><Alt>k"},
      {"ctrl+shift+space", "<Control><Shift>space"},
      {"Super+F12", "<Super>F12"},
      {"Shift+F1", "<Shift>F1"},
      {"Control+7", "<Control>7"},
      {"Alt+Enter", "<Alt>Return"},
      {"Escape", "Escape"},
  };
  for (const auto& c : cases) {
    // Both CommandOrControl and CmdOrCtrl become <Control>, letters and space are lowercased, and
    // Enter becomes Return.
    auto gtk = gtk_accelerator(c.accelerator);
    ASSERT_TRUE(gtk) << c.accelerator << ": " << gtk.error();
    EXPECT_EQ(*gtk, c.gtk) << c.accelerator;
  }
}

TEST(ShortcutAccelerator, RefusesWhatItDoesNotUnderstand) {
  // Refused: empty parts, a repeated modifier or alias, unknown modifiers, no key or a key before
  // a modifier, function keys outside F1–F24 or zero-padded, non-ASCII or multi-letter keys, and
  // text already in GTK form.
  for (const char* accelerator :
       {"", "+", "Shift+", "+Space", "Shift+Shift+Space", "Control+CmdOrCtrl+A", "Hyper+A",
        "Control+Shift", "Control+Space+Shift", "F0", "F25", "F01", "Control+Ünï", "Control+ab",
        "<Control>space"}) {
    EXPECT_FALSE(gtk_accelerator(accelerator)) << accelerator;
  }
}

} // namespace
} // namespace vantoli::shell::desktop
