#include "shell/desktop/xdg_autostart.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vantoli::shell::desktop {
namespace {

namespace fs = std::filesystem;

class XdgAutostartTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantoli-autostart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }

  AutostartConfig config(std::string program = "/opt/Mes Apps/vantoli") const {
    return {(root_ / "config").string(),
            "org.vantoli.Vantoli",
            "Vantoli",
            std::move(program),
            {"--autostart"}};
  }

  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path entry() const { return root_ / "config/autostart/org.vantoli.Vantoli.desktop"; }

  fs::path root_;
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
  XdgAutostart autostart(config());
  EXPECT_EQ(autostart.entry_path(), entry().string());
  ASSERT_EQ(autostart.is_enabled(), false);

  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
  std::string text = read(entry());
  EXPECT_NE(text.find("\nExec=\"/opt/Mes Apps/vantoli\" --autostart\n"), std::string::npos) << text;
  // Folders made for it are the user's only.
  struct stat st {};
  ASSERT_EQ(stat((root_ / "config/autostart").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700U);

  // Enabling twice keeps one entry and leaves no temporary file beside it.
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(
      std::distance(fs::directory_iterator(root_ / "config/autostart"), fs::directory_iterator()),
      1);

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart.is_enabled(), false);
  // Disabling what is not there is not an error.
  EXPECT_TRUE(autostart.disable());
}

TEST_F(XdgAutostartTest, AHiddenEntryReadsDisabled) {
  fs::create_directories(entry().parent_path());
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=/v\nHidden=true\n";
  XdgAutostart autostart(config());
  EXPECT_EQ(autostart.is_enabled(), false);
  // Enabling replaces it with an entry of ours.
  ASSERT_TRUE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), true);
}

TEST_F(XdgAutostartTest, FailuresAreReported) {
  // The entry's place is taken by a folder: it can be neither read nor replaced.
  fs::create_directories(entry());
  XdgAutostart autostart(config());
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_FALSE(autostart.enable());
  EXPECT_FALSE(autostart.disable());
  fs::remove(entry());

  // A program path that cannot be written as one Exec argument writes nothing.
  XdgAutostart bad(config("/opt/a\x01b/vantoli"));
  EXPECT_FALSE(bad.enable());
  EXPECT_FALSE(fs::exists(entry()));
  XdgAutostart relative(config("vantoli"));
  EXPECT_FALSE(relative.enable());

  // No configuration folder at all.
  XdgAutostart none({"", "org.vantoli.Vantoli", "Vantoli", "/v", {"--autostart"}});
  EXPECT_FALSE(none.enable());
}

TEST_F(XdgAutostartTest, AConfigFolderThatIsAFileFails) {
  std::ofstream(root_ / "config") << "not a folder";
  XdgAutostart autostart(config());
  EXPECT_FALSE(autostart.enable());
  EXPECT_EQ(autostart.is_enabled(), false);
  EXPECT_TRUE(autostart.disable());
}

TEST(CurrentProgramPath, IsAbsolute) {
  auto path = current_program_path();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->front(), '/');
}

} // namespace
} // namespace vantoli::shell::desktop
