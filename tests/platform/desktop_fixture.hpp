#pragma once

// A real store behind AppState, the recording fake shell with its main window, a fixed clock
// and a thread starter that keeps the bodies instead of running them, so a test runs each
// thread's body itself, when it chooses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persistence/store.hpp"
#include "platform/fake_shell.hpp"
#include "platform/main_window.hpp"
#include "platform/runtime.hpp"
#include "support/temp_dir.hpp"

namespace vantoli::testing {

// 2026-03-10 12:00:00 UTC.
inline constexpr Millis kNoon = 1773144000000;

struct StartedThread {
  std::string name;
  std::function<void()> body;
};

class ThreadRecorder {
public:
  ThreadStarter starter() {
    return [this](const char* name, std::function<void()> body) {
      if (refuse) {
        return false;
      }
      started.push_back({name, std::move(body)});
      return true;
    };
  }
  std::size_t count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& thread : started) {
      n += thread.name == name ? 1 : 0;
    }
    return n;
  }
  // Runs the last started thread of that name.
  void run_last(const std::string& name) {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if (it->name == name) {
        auto body = std::move(it->body);
        body();
        return;
      }
    }
    ADD_FAILURE() << "no thread " << name;
  }

  bool refuse = false;
  std::vector<StartedThread> started;
};

class PlatformFixture : public ::testing::Test {
protected:
  PlatformFixture() {
    setenv("TZ", "UTC", 1);
    tzset();
    auto store = open_store(dir.file("vantoli.sqlite3"));
    if (!store) {
      ADD_FAILURE() << store.error();
      std::abort();
    }
    state = std::make_shared<AppState>(std::move(*store));
    main = shell.add_window("main");
    shell.data = dir.path();
  }

  // The desktop as the setup step makes it, for a launch with these arguments.
  PlatformDesktop& make_desktop(std::vector<std::string> arguments = {"vantoli"}) {
    desktop = std::make_unique<PlatformDesktop>(
        shell, state,
        PlatformEnvironment{std::move(arguments), [] { return kNoon; }, threads.starter()});
    return *desktop;
  }

  // make_desktop and install_platform, which must succeed.
  PlatformDesktop& install(std::vector<std::string> arguments = {"vantoli"}) {
    auto& app = make_desktop(std::move(arguments));
    auto installed = install_platform(app, dir.path());
    EXPECT_TRUE(installed.has_value()) << installed.error();
    shell.log.clear();
    return app;
  }

  PlatformRuntime& runtime() { return desktop->runtime(); }

  TempDir dir;
  FakeShell shell;
  std::shared_ptr<FakeWindow> main;
  ThreadRecorder threads;
  std::shared_ptr<AppState> state;
  std::unique_ptr<PlatformDesktop> desktop;
};

} // namespace vantoli::testing
