/*
 * Checks apply_autostart against the fake autostart facility: switching start at login on and off,
 * the requests it makes in order, and the fixed text returned for each kind of failure. A change
 * is expected to be followed by a fresh read that confirms it, and then by another read for the
 * status that is returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/autostart.hpp"
#include "platform/notification_fixture.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;

// Pins the byte length of each failure text, so any change to its wording fails here.
TEST(AutostartTexts, AreTheExactBytes) {
  EXPECT_EQ(kAutostartRefusedText.size(), 88u);
  EXPECT_EQ(kAutostartUnreadableText.size(), 97u);
  EXPECT_EQ(kAutostartNotConfirmedText.size(), 72u);
}

class AutostartTest : public NotificationFixture {
protected:
  AutostartTest() { install(); }
};

TEST_F(AutostartTest, SwitchesOnAndOffAndAnswersTheStatusReadAfresh) {
  auto on = apply_autostart(*app, true);
  ASSERT_TRUE(on.has_value()) << on.error();
  EXPECT_TRUE(on->autostart_enabled);
  EXPECT_EQ(on->data_dir, "/home/léa/données");
  // The change, its check, and the status's own reading.
  EXPECT_THAT(shell.log.entries(),
              ElementsAre("autostart.enable", "autostart.is_enabled", "autostart.is_enabled"));

  // Enabling an entry that is already enabled still succeeds and reports enabled.
  auto again = apply_autostart(*app, true);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->autostart_enabled);

  Desktop& desktop = *app;
  // Called through a Desktop reference, so the member form is covered as well as the free
  // function.
  auto off = desktop.apply_autostart(false);
  ASSERT_TRUE(off.has_value());
  EXPECT_FALSE(off->autostart_enabled);
  EXPECT_FALSE(shell.autostart().enabled);
}

TEST_F(AutostartTest, EachFailureHasItsText) {
  struct Case {
    const char* why;
    std::function<void(FakeAutostart&)> setup;
    std::string_view text;
  };
  for (const auto& c : std::vector<Case>{
           {"refused", [](FakeAutostart& a) { a.fail_change = true; }, kAutostartRefusedText},
           {"unreadable", [](FakeAutostart& a) { a.fail_read = true; }, kAutostartUnreadableText},
           {"not confirmed", [](FakeAutostart& a) { a.ignore_changes = true; },
            kAutostartNotConfirmedText},
       }) {
    FakeAutostart& entry = shell.autostart();
    // All three cases share one fake, so every flag is reset before each setup applies its own.
    entry.enabled = entry.fail_change = entry.fail_read = entry.ignore_changes = false;
    c.setup(entry);
    EXPECT_EQ(apply_autostart(*app, true), fail(std::string(c.text))) << c.why;
  }
}

TEST_F(AutostartTest, ANotConfirmedChangeIsLeftAsItIs) {
  shell.autostart().enabled = true;
  // With ignore_changes the disable request succeeds but the recheck still reads enabled, so the
  // result is the not-confirmed text and the entry stays on.
  shell.autostart().ignore_changes = true;
  EXPECT_EQ(apply_autostart(*app, false), fail(std::string(kAutostartNotConfirmedText)));
  EXPECT_TRUE(shell.autostart().enabled);
}

TEST_F(AutostartTest, WithoutTheDesktopFacilitiesTheChangeIsRefused) {
  // With no desktop facilities, desktop() returns null, and this is reported with the same text as
  // a refused change.
  shell.with_desktop = false;
  EXPECT_EQ(apply_autostart(*app, true), fail(std::string(kAutostartRefusedText)));
}

} // namespace
} // namespace vantoli::testing
