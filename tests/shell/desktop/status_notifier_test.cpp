// The StatusNotifierItem's wire rules: icon pixels, the dbusmenu layout, the tray choice and
// the bounded wait for a host; and the portal's trigger text.

#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "shell/desktop/portal_shortcut.hpp"
#include "shell/desktop/status_notifier_rules.hpp"

namespace vantoli::shell::desktop {
namespace {

using namespace std::chrono_literals;

// Takes ownership of a possibly floating variant, prints it without requested type annotations,
// then releases it. GLib still adds annotations where a type would be ambiguous, as for the empty
// @av child lists.
std::string printed(GVariant* value) {
  g_variant_ref_sink(value);
  gchar* text = g_variant_print(value, FALSE);
  std::string out = text;
  g_free(text);
  g_variant_unref(value);
  return out;
}

TEST(StatusNotifierRules, IconPixmapIsArgbInNetworkByteOrder) {
  // 2 x 2, every channel of every pixel distinct: R, G, B, A.
  Icon icon{{0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x32, 0x33, 0x40, 0x41,
             0x42, 0x43},
            2,
            2};
  // Each pixel's R, G, B, A becomes A, R, G, B: the fourth byte of every group moves to the front.
  std::vector<std::uint8_t> expected{0x13, 0x10, 0x11, 0x12, 0x23, 0x20, 0x21, 0x22,
                                     0x33, 0x30, 0x31, 0x32, 0x43, 0x40, 0x41, 0x42};
  EXPECT_EQ(argb32_network_order(icon), expected);
  // An icon with no pixels gives no bytes.
  EXPECT_TRUE(argb32_network_order(Icon{}).empty());
}

// Two enabled entries with icon bytes, then a disabled one without.
std::vector<MenuEntry> three_items() {
  return {{"Afficher Vantoli", true, {1, 2}},
          {"Créer une tâche", true, {3}},
          {"Quitter Vantoli", false, {}}};
}

TEST(StatusNotifierRules, TheMenuLayoutHoldsTheItemsInOrderUnderTheRoot) {
  auto items = three_items();
  // Revision 7 leads the tuple. The root has id 0 and shows its children as a submenu. The items
  // get ids 1 to 3 in order, each with an empty child list, and icon-data appears only for entries
  // that have icon bytes.
  EXPECT_EQ(printed(menu_layout(items, 7, menu_root_id, -1, {})),
            "(7, (0, {'children-display': <'submenu'>}, ["
            "<(1, {'label': <'Afficher Vantoli'>, 'enabled': <true>, 'visible': <true>, "
            "'icon-data': <[byte 0x01, 0x02]>}, @av [])>, "
            "<(2, {'label': <'Créer une tâche'>, 'enabled': <true>, 'visible': <true>, "
            "'icon-data': <[byte 0x03]>}, @av [])>, "
            "<(3, {'label': <'Quitter Vantoli'>, 'enabled': <false>, 'visible': <true>}, "
            "@av [])>]))");
}

TEST(StatusNotifierRules, TheLayoutFollowsItsParentDepthAndPropertyNames) {
  auto items = three_items();
  struct Case {
    std::int32_t parent;
    std::int32_t depth;
    std::vector<std::string> names;
    std::string layout; // empty: refused
  };
  // Depth 0 gives the root without children. A name list keeps only the named properties, so the
  // root's children-display drops out. Parent 3 gives just that item. Parent 4, past the last
  // item, or -1 gives nullptr.
  const Case cases[] = {
      {0, 0, {}, "(1, (0, {'children-display': <'submenu'>}, []))"},
      {0,
       1,
       {"label"},
       "(1, (0, {}, [<(1, {'label': <'Afficher Vantoli'>}, @av [])>, "
       "<(2, {'label': <'Créer une tâche'>}, @av [])>, "
       "<(3, {'label': <'Quitter Vantoli'>}, @av [])>]))"},
      {3, -1, {"enabled"}, "(1, (3, {'enabled': <false>}, []))"},
      {4, -1, {}, ""},
      {-1, -1, {}, ""},
  };
  for (const auto& c : cases) {
    GVariant* layout = menu_layout(items, 1, c.parent, c.depth, c.names);
    if (c.layout.empty()) {
      EXPECT_EQ(layout, nullptr) << c.parent;
    } else {
      ASSERT_NE(layout, nullptr) << c.parent;
      EXPECT_EQ(printed(layout), c.layout) << c.parent;
    }
  }
}

TEST(StatusNotifierRules, MenuIdsNameTheItemsFromOne) {
  // Ids count from 1, so id 1 is index 0 and id 3 is index 2 of three items; zero, negatives and
  // ids past the count give nothing.
  EXPECT_EQ(menu_index(1, 3), std::optional<std::size_t>(0));
  EXPECT_EQ(menu_index(3, 3), std::optional<std::size_t>(2));
  for (std::int32_t id : {0, -1, 4, 1 << 30}) {
    EXPECT_EQ(menu_index(id, 3), std::nullopt) << id;
  }
}

TEST(StatusNotifierRules, AStatusNotifierHostWinsThenTheNotificationArea) {
  // The first flag is a StatusNotifier host and the second a notification area; the first wins
  // when both are present.
  EXPECT_EQ(choose_tray({true, true}), TrayChoice::StatusNotifier);
  EXPECT_EQ(choose_tray({true, false}), TrayChoice::StatusNotifier);
  EXPECT_EQ(choose_tray({false, true}), TrayChoice::XEmbed);
  EXPECT_EQ(choose_tray({false, false}), TrayChoice::NoTray);
}

TEST(StatusNotifierRules, TheWaitDecidesOnceAtTheFirstHostOrAtItsLimit) {
  struct Step {
    TrayHosts hosts;
    std::chrono::milliseconds elapsed;
    std::optional<TrayChoice> choice;
  };
  struct Case {
    const char* name;
    std::chrono::milliseconds limit;
    std::vector<Step> steps;
  };
  const TrayHosts none{}, sni{true, false}, xembed{false, true};
  // The limit is inclusive: at 14999 ms nothing is decided, and at exactly 15000 ms the choice is
  // NoTray. A zero limit decides at once. Once a choice is returned, later steps return nothing
  // even when a host appears.
  const Case cases[] = {
      {"a host at once", 15s, {{sni, 0ms, TrayChoice::StatusNotifier}, {none, 250ms, {}}}},
      {"a panel after 5 s",
       15s,
       {{none, 0ms, {}},
        {none, 4750ms, {}},
        {sni, 5000ms, TrayChoice::StatusNotifier},
        {xembed, 5250ms, {}}}},
      {"never a host",
       15s,
       {{none, 0ms, {}},
        {none, 14999ms, {}},
        {none, 15000ms, TrayChoice::NoTray},
        {sni, 15250ms, {}}}},
      {"no wait", 0ms, {{none, 0ms, TrayChoice::NoTray}, {sni, 250ms, {}}}},
      {"the notification area", 15s, {{xembed, 250ms, TrayChoice::XEmbed}}},
  };
  for (const auto& c : cases) {
    // A fresh wait per case, since the decision persists across observe calls.
    TrayHostWait wait(c.limit);
    for (const auto& step : c.steps) {
      EXPECT_EQ(wait.observe(step.hosts, step.elapsed), step.choice)
          << c.name << " at " << step.elapsed.count() << " ms";
    }
    // Every case ends with a decision made.
    EXPECT_TRUE(wait.decided()) << c.name;
  }
}

TEST(PortalShortcut, TriggersAreWrittenInTheShortcutsFormat) {
  struct Case {
    const char* accelerator;
    const char* trigger;
  };
  const Case cases[] = {
      {"CommandOrControl+Shift+Space", "CTRL+SHIFT+space"},
      {"Alt+Super+F5", "ALT+LOGO+F5"},
      {"Ctrl+Tab", "CTRL+Tab"},
      {"Shift+a", "SHIFT+a"},
  };
  for (const auto& c : cases) {
    // Modifiers become upper-case names, Super becomes LOGO and CommandOrControl becomes CTRL; the
    // key keeps its case.
    EXPECT_EQ(portal_trigger(c.accelerator), std::string(c.trigger)) << c.accelerator;
  }
  // An unknown key name yields no trigger.
  EXPECT_FALSE(portal_trigger("Shift+Nothing").has_value());
}

} // namespace
} // namespace vantoli::shell::desktop
