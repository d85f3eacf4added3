/*
 * Checks the start-up path. create_data_dir has its own permission and failure rules, and the
 * failure line puts the reason after a fixed message. setup_app creates the data folder, opens the
 * database, registers AppState and PlatformRuntime with the shell and starts the reminder thread.
 * SetupTest gives each case a temporary data path, a fixed clock in UTC and a ThreadRecorder whose
 * starter counts threads by name and can refuse them. Commands and second launches reach the app
 * only after setup_app has run.
 */
#include "program/startup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/desktop_fixture.hpp"

namespace vantoli::testing {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission bits, so 0700 compares without the file-type bits of st_mode.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(CreateDataDir, MakesEveryMissingFolderForTheUserAlone) {
  TempDir dir;
  const auto target = dir.path() / "share" / "org.vantoli.Vantoli";
  ASSERT_TRUE(create_data_dir(target).has_value());
  // The intermediate share folder gets 0700 as well, not only the last folder.
  EXPECT_EQ(mode_of(dir.path() / "share"), 0700u);
  EXPECT_EQ(mode_of(target), 0700u);
  // Again: nothing to do, nothing changed.
  ASSERT_TRUE(create_data_dir(target).has_value());
}

TEST(CreateDataDir, LeavesAnExistingFolderAsItIs) {
  TempDir dir;
  const auto target = dir.path() / "kept";
  ASSERT_EQ(::mkdir(target.c_str(), 0750), 0);
  std::ofstream(target / "note.txt") << "x";
  ASSERT_TRUE(create_data_dir(target).has_value());
  // An existing folder keeps its 0750 mode and its contents; create_data_dir does not tighten it.
  EXPECT_EQ(mode_of(target), 0750u);
  EXPECT_TRUE(fs::exists(target / "note.txt"));
}

TEST(CreateDataDir, FailsWhenAFileIsInTheWay) {
  TempDir dir;
  std::ofstream(dir.file("plain")) << "x";
  auto created = create_data_dir(dir.path() / "plain" / "data");
  ASSERT_FALSE(created.has_value());
  // The error names the part of the path that blocked the creation.
  EXPECT_NE(created.error().find("plain"), std::string::npos);
}

TEST(StartupFailureLine, PutsTheReasonAfterTheMessage) {
  // Pins the stored length of the message, so any edit to its text shows up here.
  EXPECT_EQ(kStartupFailedText.size(), 88u);
  EXPECT_EQ(startup_failure_line("disk full"),
            "Vantoli n’a pas pu démarrer. Consulte docs/RECOVERY.md sans supprimer la base "
            "locale.: disk full");
}

class RecordingAnswer : public shell::Responder {
public:
  std::optional<std::pair<bool, std::string>> answer;

protected:
  void deliver(bool ok, std::string json) override { answer = {ok, std::move(json)}; }
};

class SetupTest : public ::testing::Test {
protected:
  SetupTest() {
    // Setting UTC before any clock use makes local-time results the same on every machine.
    setenv("TZ", "UTC", 1);
    tzset();
    main = shell.add_window("main");
    shell.data = dir.path() / "data" / "org.vantoli.Vantoli";
    application.arguments = {"vantoli"};
    // Each call to now returns kNoon, so the setup sees one fixed instant.
    application.now = [] { return kNoon; };
    // Threads go through the recorder, which counts them by name and can be told to refuse.
    application.start_thread = threads.starter();
  }

  TempDir dir;
  FakeShell shell;
  std::shared_ptr<FakeWindow> main;
  ThreadRecorder threads;
  Application application;
};

TEST_F(SetupTest, BringsTheStoreTheDesktopAndTheReminderServiceToLife) {
  auto done = setup_app(application, shell);
  ASSERT_TRUE(done.has_value()) << done.error();
  const auto database = *shell.data / "vantoli.sqlite3";
  EXPECT_TRUE(fs::exists(database));
  EXPECT_EQ(mode_of(*shell.data), 0700u);
  EXPECT_EQ(shell.state<AppState>(), application.state);
  ASSERT_NE(shell.state<PlatformRuntime>(), nullptr);
  EXPECT_EQ(shell.state<PlatformRuntime>()->data_dir_text, shell.data->string());
  EXPECT_NE(application.ready.load(), nullptr);
  // Preferences were applied: the first sync sets the theme of the main window.
  EXPECT_TRUE(shell.log.contains("main.theme none"));
  EXPECT_FALSE(shell.log.contains("main.hide"));
  EXPECT_EQ(threads.count("vantoli-reminders"), 1u);
  // No start-up nudge without --autostart.
  EXPECT_TRUE(shell.notifications().shown.empty());
}

TEST_F(SetupTest, ALaunchAtLoginHidesTheMainWindowBeforeThePreferencesAreApplied) {
  application.arguments = {"vantoli", "--autostart"};
  ASSERT_TRUE(setup_app(application, shell).has_value());
  auto entries = shell.log.entries();
  auto hide = std::find(entries.begin(), entries.end(), "main.hide");
  auto theme = std::find(entries.begin(), entries.end(), "main.theme none");
  ASSERT_NE(hide, entries.end());
  EXPECT_LT(hide, theme);
}

TEST_F(SetupTest, CommandsReachTheDispatcherOnceSetUp) {
  ASSERT_TRUE(setup_app(application, shell).has_value());
  auto responder = std::make_shared<RecordingAnswer>();
  shell::CommandCall call{"platform_status", nlohmann::json::object(), "main", responder};
  EXPECT_TRUE(handle_command(application, std::move(call)));
  ASSERT_TRUE(responder->answer.has_value());
  EXPECT_TRUE(responder->answer->first);
  shell::CommandCall unknown{"quit", nlohmann::json::object(), "main", responder};
  EXPECT_FALSE(handle_command(application, std::move(unknown)));
}

TEST_F(SetupTest, FailuresStopTheStartAndKeepTheDatabase) {
  // No data folder.
  {
    FakeShell other;
    Application app;
    app.start_thread = threads.starter();
    // No data path is set on this shell, so the setup fails before any folder is made.
    EXPECT_FALSE(setup_app(app, other).has_value());
  }
  // A data folder that cannot be created.
  {
    std::ofstream(dir.file("blocker")) << "x";
    FakeShell other;
    other.data = dir.path() / "blocker" / "org.vantoli.Vantoli";
    Application app;
    app.start_thread = threads.starter();
    EXPECT_FALSE(setup_app(app, other).has_value());
  }
  // A database that cannot be opened is left in place.
  {
    const auto folder = dir.path() / "broken";
    ASSERT_TRUE(create_data_dir(folder).has_value());
    const std::string garbage(8192, 'x');
    std::ofstream(folder / "vantoli.sqlite3") << garbage;
    FakeShell other;
    other.data = folder;
    Application app;
    app.start_thread = threads.starter();
    auto done = setup_app(app, other);
    ASSERT_FALSE(done.has_value());
    // The unreadable database keeps every byte, and no PlatformRuntime is registered with the
    // shell.
    EXPECT_EQ(fs::file_size(folder / "vantoli.sqlite3"), garbage.size());
    EXPECT_EQ(other.state<PlatformRuntime>(), nullptr);
  }
  // None of the three failures got as far as starting the reminder thread.
  EXPECT_EQ(threads.count("vantoli-reminders"), 0u);
}

TEST_F(SetupTest, AReminderThreadThatCannotStartStopsTheStart) {
  threads.refuse = true;
  auto done = setup_app(application, shell);
  ASSERT_FALSE(done.has_value());
  // The error names the thread that could not start.
  EXPECT_NE(done.error().find("vantoli-reminders"), std::string::npos);
}

TEST_F(SetupTest, ASecondLaunchBeforeTheSetupIsIgnoredAndAfterItShowsTheMainWindow) {
  handle_second_instance(application, {"vantoli"}, "/");
  // Before setup_app, a second launch logs nothing at all.
  EXPECT_TRUE(shell.log.entries().empty());
  ASSERT_TRUE(setup_app(application, shell).has_value());
  shell.log.clear();
  // After setup, a second launch focuses the window, and a carried --autostart does not hide it.
  handle_second_instance(application, {"vantoli", "--autostart"}, "/");
  EXPECT_TRUE(shell.log.contains("main.focus"));
  EXPECT_FALSE(shell.log.contains("main.hide"));
}

} // namespace
} // namespace vantoli::testing
