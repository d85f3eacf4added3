/*
 * Tests the tray and global shortcut that install_platform sets up. generate_tray_icon draws the
 * 32 x 32 fallback icon with an optional alert badge, and the tray is built from a spec with three
 * menu items. Tray clicks, menu items and the shortcut drive the main window and the quick-add
 * event, which the test checks through the fake shell's log. A failed tray build or icon decode
 * leaves startup running without a tray, and refresh_tray_idle restores the idle look only when a
 * tray exists.
 */
#include "platform/tray.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/desktop_fixture.hpp"

namespace vantoli::testing {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr Rgba kGreen{33, 106, 56, 255};
constexpr Rgba kAmber{240, 206, 140, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// Pixel at column x, row y of a row-major RGBA buffer, four bytes per pixel.
Rgba pixel(const shell::Icon& icon, int x, int y) {
  const auto* p = &icon.rgba[(static_cast<std::size_t>(y) * icon.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(GenerateTrayIcon, IsA32By32RgbaImage) {
  for (bool alert : {false, true}) {
    auto icon = generate_tray_icon(alert);
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 * 32 pixels * 4 bytes = 4096, for both the idle and the alert icon.
    EXPECT_EQ(icon.rgba.size(), 4096u);
  }
}

TEST(GenerateTrayIcon, DrawsTheRingTheDotAndTheAlertBadge) {
  struct Case {
    bool alert;
    int x, y;
    Rgba colour;
  };
  // Down column 16 from the centre, rows 16 to 19 are green, 20 to 25 clear, 26 to 29 green and 30
  // clear. With alert, row 7 is amber from column 21 to 29 and column 25 is amber from row 7 to
  // 11. Just outside, column 20 and row 12 are green, while the centre stays green.
  const Case cases[] = {
      {false, 16, 16, kGreen}, {false, 16, 19, kGreen}, {false, 16, 20, kClear},
      {false, 16, 25, kClear}, {false, 16, 26, kGreen}, {false, 16, 29, kGreen},
      {false, 16, 30, kClear}, {false, 0, 0, kClear},   {false, 25, 7, kGreen},
      {false, 25, 11, kGreen}, {false, 29, 7, kClear},  {true, 25, 7, kAmber},
      {true, 25, 11, kAmber},  {true, 21, 7, kAmber},   {true, 29, 7, kAmber},
      {true, 25, 12, kGreen},  {true, 20, 7, kGreen},   {true, 30, 7, kClear},
      {true, 16, 16, kGreen},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixel(generate_tray_icon(c.alert), c.x, c.y), c.colour)
        << "alert " << c.alert << " at (" << c.x << ", " << c.y << ")";
  }
}

class TrayTest : public PlatformFixture {};

TEST_F(TrayTest, BuildsTheTrayWithItsThreeItemsInOrder) {
  install();
  EXPECT_TRUE(runtime().tray_available.load());
  const auto& spec = shell.tray().spec;
  ASSERT_TRUE(spec.has_value());
  EXPECT_EQ(spec->id, "vantoli-tray");
  EXPECT_EQ(spec->tooltip, "Vantoli");
  // The menu does not open on a left click; the tray event test shows that a left click shows the
  // main window instead.
  EXPECT_FALSE(spec->menu_on_left_click);
  ASSERT_EQ(spec->menu.size(), 3u);
  const std::pair<const char*, const char*> items[] = {{"vantoli-show", "Afficher Vantoli"},
                                                       {"vantoli-add", "Créer une tâche"},
                                                       {"vantoli-quit", "Quitter Vantoli"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(spec->menu[i].id, items[i].first);
    EXPECT_EQ(spec->menu[i].text, items[i].second);
    EXPECT_TRUE(spec->menu[i].enabled);
    ASSERT_TRUE(spec->menu[i].icon.has_value());
    EXPECT_EQ(spec->menu[i].icon->width, 32u);
  }
}

TEST_F(TrayTest, WithoutADefaultIconTheTrayShowsTheGreenRing) {
  install();
  EXPECT_EQ(shell.tray().spec->icon.rgba, generate_tray_icon(false).rgba);
}

TEST_F(TrayTest, WithADefaultIconTheTrayShowsItUnchanged) {
  // A 64 x 64 icon filled with byte 7 is used as the tray icon as is, without scaling.
  shell::Icon own{std::vector<std::uint8_t>(64 * 64 * 4, 7), 64, 64};
  shell.icon = own;
  install();
  EXPECT_EQ(shell.tray().spec->icon.rgba, own.rgba);
  EXPECT_EQ(shell.tray().spec->icon.width, 64u);
}

TEST_F(TrayTest, AFailedBuildOrIconLeavesNoTrayAndStartUpGoesOn) {
  // Failure 0 makes the tray build fail and failure 1 the icon decode. Each runs on its own shell,
  // so the fixture's tray is untouched.
  for (int failure = 0; failure < 2; ++failure) {
    FakeShell other;
    other.data = dir.path();
    (failure == 0 ? other.tray().fail_build : other.tray().fail_decode) = true;
    PlatformDesktop app(other, state, PlatformEnvironment{{"vantoli"}, {}, threads.starter()});
    // Startup still succeeds, and only the tray is missing.
    ASSERT_TRUE(install_platform(app, dir.path()).has_value());
    EXPECT_FALSE(app.runtime().tray_available.load());
    EXPECT_FALSE(other.tray().exists("vantoli-tray"));
    // A broken menu icon abandons the tray before it is built.
    EXPECT_EQ(other.log.contains("tray.build"), failure == 0);
  }
}

TEST_F(TrayTest, RefreshTrayIdlePutsBackTheIdleIconAndTooltip) {
  auto& app = install();
  // Puts the tray into its alert look by hand, so the refresh has something to undo.
  shell.tray().icon = generate_tray_icon(true);
  shell.tray().tooltip = "Vantoli — un rappel est disponible";
  refresh_tray_idle(app);
  EXPECT_EQ(shell.tray().icon.rgba, generate_tray_icon(false).rgba);
  EXPECT_EQ(shell.tray().tooltip, "Vantoli");

  // Failures are ignored: the tooltip is still asked for after a refused icon.
  shell.tray().fail_updates = true;
  shell.log.clear();
  // Even after the icon update is refused, the tooltip update is still attempted.
  refresh_tray_idle(app);
  EXPECT_EQ(shell.log.entries(),
            (std::vector<std::string>{"tray.icon 32x32", "tray.tooltip Vantoli"}));
}

TEST_F(TrayTest, RefreshTrayIdleWithoutATrayDoesNothing) {
  // The tray build fails at install, so refresh finds no tray and makes no calls.
  shell.tray().fail_build = true;
  auto& app = install();
  refresh_tray_idle(app);
  EXPECT_TRUE(shell.log.entries().empty());
}

TEST_F(TrayTest, MenuItemsShowTheMainWindowAskForQuickAddOrQuit) {
  install();
  shell.tray().click_menu("vantoli-show");
  EXPECT_TRUE(shell.log.contains("main.focus"));
  EXPECT_FALSE(shell.log.contains("emit vantoli:quick-add null"));

  shell.log.clear();
  shell.tray().click_menu("vantoli-add");
  EXPECT_TRUE(shell.log.contains("main.focus"));
  EXPECT_TRUE(shell.log.contains("emit vantoli:quick-add null"));

  shell.log.clear();
  // Unknown ids and ids that differ only in case are ignored.
  shell.tray().click_menu("vantoli-other");
  shell.tray().click_menu("Vantoli-show");
  EXPECT_TRUE(shell.log.entries().empty());

  shell.tray().click_menu("vantoli-quit");
  auto entries = shell.log.entries();
  ASSERT_FALSE(entries.empty());
  // Quitting closes every notification before exiting with code 0, and does not show the main
  // window.
  EXPECT_EQ(entries, (std::vector<std::string>{"notify.close_all", "exit 0"}));
  EXPECT_EQ(shell.exit_code, 0);
  EXPECT_FALSE(shell.log.contains("main.show"));
}

TEST_F(TrayTest, OnlyTheReleaseOfASingleLeftClickShowsTheMainWindow) {
  install();
  using Kind = shell::TrayEventKind;
  using Button = shell::MouseButton;
  using State = shell::ButtonState;
  struct Case {
    shell::TrayEvent event;
    bool shows;
  };
  // Only a released single left click shows the window. Double clicks, other buttons and pointer
  // movement do nothing, and no tray event asks for quick-add.
  const Case cases[] = {
      {{Kind::Click, Button::Left, State::Up}, true},
      {{Kind::Click, Button::Left, State::Down}, false},
      {{Kind::DoubleClick, Button::Left, State::Down}, false},
      {{Kind::DoubleClick, Button::Left, State::Up}, false},
      {{Kind::Click, Button::Right, State::Up}, false},
      {{Kind::Click, Button::Middle, State::Up}, false},
      {{Kind::Enter, Button::Left, State::Up}, false},
      {{Kind::Move, Button::Left, State::Up}, false},
      {{Kind::Leave, Button::Left, State::Up}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    shell.log.clear();
    shell.tray().send(cases[i].event);
    EXPECT_EQ(shell.log.contains("main.show"), cases[i].shows) << "case " << i;
    EXPECT_FALSE(shell.log.contains("emit vantoli:quick-add null"));
  }
}

TEST_F(TrayTest, TheShortcutAsksForQuickAddOnItsPressOnly) {
  install();
  EXPECT_EQ(shell.shortcut().accelerator, "CommandOrControl+Shift+Space");
  // Releasing the shortcut does nothing. Pressing it shows the main window and emits exactly one
  // quick-add event.
  shell.shortcut().press(shell::ShortcutState::Released);
  EXPECT_TRUE(shell.log.entries().empty());
  shell.shortcut().press(shell::ShortcutState::Pressed);
  EXPECT_TRUE(shell.log.contains("main.show"));
  EXPECT_EQ(shell.log.count("emit vantoli:quick-add null"), 1u);
}

} // namespace
} // namespace vantoli::testing
