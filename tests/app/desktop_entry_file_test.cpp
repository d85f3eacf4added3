#include <string>

#include <glib.h>
#include <gtest/gtest.h>

namespace {

std::string read(GKeyFile* file, const char* key) {
  gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
  std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

TEST(DesktopEntryFile, DescribesTheApplication) {
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  ASSERT_TRUE(g_key_file_load_from_file(file, VANTOLI_DESKTOP_FILE, G_KEY_FILE_NONE, &error))
      << (error != nullptr ? error->message : "");
  EXPECT_EQ(read(file, "Type"), "Application");
  EXPECT_EQ(read(file, "Name"), "Vantoli");
  EXPECT_EQ(read(file, "Comment"), "Retrouver le fil, une tâche à la fois");
  EXPECT_EQ(read(file, "Exec"), "vantoli");
  // The icon and the window class are the application identifier, so the desktop matches
  // the running windows to this entry.
  EXPECT_EQ(read(file, "Icon"), "org.vantoli.Vantoli");
  EXPECT_EQ(read(file, "StartupWMClass"), "org.vantoli.Vantoli");
  EXPECT_EQ(read(file, "Terminal"), "false");
  g_key_file_free(file);
}

} // namespace
