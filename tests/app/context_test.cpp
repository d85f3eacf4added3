/*
 * Checks the fixed values that build_app_context gives for an empty argument: identity, the single
 * declared window, both policy texts, the permission table and the embedded icons. It then checks
 * the embedded assets that create_app_context loads. Each test builds its own context, so no test
 * depends on another one running first. The policy tests compare the whole joined text, so
 * reordering any directive fails them even when the meaning stays the same.
 */
#include "app/context.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "app/embedded_assets.hpp"
#include "shell/core/acl.hpp"
#include "shell/core/assets.hpp"
#include "shell/core/csp.hpp"

namespace vantoli::app {
namespace {

TEST(AppContext, Identity) {
  auto context = build_app_context({});
  EXPECT_EQ(context.identity.product_name, "Vantoli");
  EXPECT_EQ(context.identity.version, "0.1.15");
  EXPECT_EQ(context.identity.identifier, "org.vantoli.Vantoli");
  EXPECT_EQ(context.identity.package_name, "vantoli");
  EXPECT_EQ(context.identity.description, "Retrouver le fil, une tâche à la fois");
  EXPECT_TRUE(context.identity.authors.empty());
}

TEST(AppContext, OnlyTheMainWindowIsDeclared) {
  auto context = build_app_context({});
  // ASSERT stops the test here if the count differs, so windows[0] below is never read out of
  // range.
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Vantoli");
  EXPECT_EQ(main.width, 1100);
  EXPECT_EQ(main.height, 780);
  EXPECT_EQ(main.min_width, 640);
  EXPECT_EQ(main.min_height, 540);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focused);
  EXPECT_FALSE(main.theme.has_value());
}

TEST(AppContext, PolicyText) {
  auto context = build_app_context({});
  EXPECT_EQ(shell::csp_text(context.csp),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; connect-src vantoli:; font-src 'self'; object-src 'none'; "
            "base-uri 'self'; frame-src 'none'");
}

TEST(AppContext, DevelopmentPolicyAddsInlineScriptsAndTheServer) {
  auto context = build_app_context({});
  EXPECT_EQ(context.dev_url, "http://127.0.0.1:5173");
  // Compared with the release policy, only script-src gains 'unsafe-inline' and connect-src gains
  // the server's ws and http origins; every other directive matches.
  EXPECT_EQ(shell::csp_text(context.dev_csp),
            "default-src 'self'; script-src 'self' 'unsafe-inline'; "
            "style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src vantoli: ws://127.0.0.1:5173 http://127.0.0.1:5173; font-src 'self'; "
            "object-src 'none'; base-uri 'self'; frame-src 'none'");
}

TEST(AppContext, PermissionsCoverBothWindowsForTheEventAndAnnounceCommandsOnly) {
  auto context = build_app_context({});
  EXPECT_EQ(context.capability.identifier, "main");
  // Both windows get the same three commands, and every command of the six other plugins is
  // refused for each of them.
  for (const char* window : {"main", "reminder"}) {
    EXPECT_TRUE(shell::permitted(context.capability, "plugin:event|listen", window));
    EXPECT_TRUE(shell::permitted(context.capability, "plugin:event|unlisten", window));
    EXPECT_TRUE(shell::permitted(context.capability, "plugin:screen-reader|announce", window));
    for (const char* other :
         {"plugin:window|hide", "plugin:tray|set_icon", "plugin:notification|notify",
          "plugin:autostart|enable", "plugin:global-shortcut|register", "plugin:path|resolve"}) {
      // The streamed name shows which command was wrongly permitted when this fails.
      EXPECT_FALSE(shell::permitted(context.capability, other, window)) << other;
    }
  }
  // A window label the capability does not name gets nothing, even a command both other windows
  // have.
  EXPECT_FALSE(shell::permitted(context.capability, "plugin:event|listen", "settings"));
  // Only the main window has dialogs.
  EXPECT_TRUE(shell::permitted(context.capability, "plugin:screen-reader|refocus", "main"));
  EXPECT_FALSE(shell::permitted(context.capability, "plugin:screen-reader|refocus", "reminder"));
  // Only the reminder window is closed by the answers it sends.
  EXPECT_TRUE(
      shell::permitted(context.capability, "plugin:screen-reader|say_after_call", "reminder"));
  EXPECT_FALSE(shell::permitted(context.capability, "plugin:screen-reader|say_after_call", "main"));
}

TEST(AppContext, IconIsEmbedded) {
  auto context = build_app_context({});
  // Asserting the count and a size above eight keeps the index reads below inside each buffer.
  ASSERT_EQ(context.icon_pngs.size(), 2u);
  for (auto png : context.icon_pngs) {
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
  }
}

TEST(EmbeddedAssets, ThePageIsThereAndEveryFileDecodes) {
  auto context = create_app_context();
  // The lookup uses a leading slash, and the loop below checks that every stored path starts with
  // one.
  const auto* page = shell::find_asset(context.assets, "/index.html");
  ASSERT_NE(page, nullptr);
  for (const auto& file : context.assets.files) {
    auto bytes = shell::decompress(file);
    // Each file's decompressed length must equal its recorded size, so a truncated or stale entry
    // fails here with its path.
    ASSERT_TRUE(bytes.has_value()) << file.path;
    EXPECT_EQ(bytes->size(), file.size);
    EXPECT_TRUE(file.path.starts_with("/")) << file.path;
  }
  // value() would throw on a failed decompress, but the loop above has already asserted every
  // file, this page included.
  auto html = shell::decompress(*page).value();
  std::string text(html.begin(), html.end());
  EXPECT_NE(text.find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(text.find("lang=\"fr\""), std::string::npos);
}

TEST(EmbeddedAssets, PageHashesAreSha256Sources) {
  auto context = create_app_context();
  for (const auto& page : context.assets.script_hashes) {
    for (auto hash : page.hashes) {
      // 53 is the quote and sha256- prefix (8 characters), plus 44 base64 characters for a 32-byte
      // digest, plus the closing quote (1); base64 of 32 bytes always ends in one '='.
      EXPECT_EQ(hash.size(), 53u) << hash;
      EXPECT_TRUE(hash.starts_with("'sha256-")) << hash;
      EXPECT_TRUE(hash.ends_with("='")) << hash;
    }
  }
}

} // namespace
} // namespace vantoli::app
