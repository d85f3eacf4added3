#pragma once

// The shared store behind AppState, the recording fake shell with its main window, a fixed
// clock and threads kept until the test runs them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persistence/store.hpp"
#include "platform/fake_shell.hpp"
#include "platform/main_window.hpp"
#include "platform/runtime.hpp"
#include "platform/thread_recorder.hpp"
#include "support/app_state_test.hpp"

namespace vantoli::testing {

class PlatformFixture : public AppStateTest {
protected:
  PlatformFixture() {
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

  FakeShell shell;
  std::shared_ptr<FakeWindow> main;
  ThreadRecorder threads;
  std::unique_ptr<PlatformDesktop> desktop;
};

} // namespace vantoli::testing
