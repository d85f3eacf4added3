#include "shell/core/folders.hpp"

#include <gtest/gtest.h>

namespace vantoli::shell {
namespace {

TEST(WebViewFolders, StorageStaysWithTheDataAndCachesGoToTheUsersCaches) {
  auto folders = web_view_folders("/home/me/.local/share/org.vantoli.Vantoli", "/home/me/.cache",
                                  "org.vantoli.Vantoli");
  ASSERT_TRUE(folders) << folders.error();
  // Where earlier versions kept the interface's local storage: moving it would lose it.
  EXPECT_EQ(folders->storage, "/home/me/.local/share/org.vantoli.Vantoli/webview");
  EXPECT_EQ(folders->cache, "/home/me/.cache/org.vantoli.Vantoli/webview");
  EXPECT_NE(folders->cache.string().rfind("/home/me/.local/share", 0), 0u);
}

TEST(WebViewFolders, WithoutAUsableCacheFolderTheStartIsRefused) {
  // A relative cache folder would land wherever the program was started.
  for (const char* cache : {"", "cache", "./.cache"}) {
    EXPECT_FALSE(web_view_folders("/data/org.vantoli.Vantoli", cache, "org.vantoli.Vantoli"))
        << cache;
  }
  EXPECT_FALSE(web_view_folders("/data/x", "/home/me/.cache", ""));
}

} // namespace
} // namespace vantoli::shell
