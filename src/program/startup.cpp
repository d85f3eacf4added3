/*
 * Holds the setup step and the process-level handlers the shell calls. setup_app keeps a fixed
 * order: data folder, store opened and marked resumed, state registered with the shell, desktop
 * and command context created and published through app.ready, platform installed, preferences
 * applied from a snapshot, and the reminder thread last. A failing step returns its error and the
 * later steps do not run. handle_command relies on app.ready, and the second-instance and quit
 * handlers check for the desktop's runtime before using it.
 */
#include "program/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "persistence/store.hpp"
#include "platform/main_window.hpp"
#include "platform/tray.hpp"
#include "reminders/service.hpp"
#include "shell/core/folders.hpp"
#include "shell/core/startup_trace.hpp"

namespace vantoli {

Status create_data_dir(const std::filesystem::path& dir) {
  return shell::create_private_folder(dir);
}

Status setup_app(Application& app, shell::Shell& shell) {
  auto dir = shell.data_dir();
  if (!dir) {
    return fail(dir.error());
  }
  if (auto created = create_data_dir(*dir); !created) {
    return created;
  }
  const auto database = *dir / kDatabaseFileName;
  auto store = open_store(database);
  if (!store) {
    return fail(store.error());
  }
  shell::trace_mark("store-open");
  if (auto marked = mark_resume(*store, app.now()); !marked) {
    return fail(marked.error());
  }

  app.state = std::make_shared<AppState>(std::move(*store));
  if (!shell.manage(app.state)) {
    return fail("the application state is already registered");
  }
  app.desktop = std::make_unique<PlatformDesktop>(
      shell, app.state, PlatformEnvironment{app.arguments, app.now, app.start_thread});
  app.commands = std::make_unique<CommandRuntime>();
  app.command_context =
      std::make_unique<CommandContext>(CommandContext{app.desktop->app(), *app.commands});
  // Published only once the context is fully built; handle_command stops the process if it finds
  // null.
  app.ready.store(app.command_context.get());

  PlatformDesktop& desktop = *app.desktop;
  shell::trace_mark("platform-start");
  if (auto installed = install_platform(desktop, *dir); !installed) {
    return installed;
  }
  shell::trace_mark("platform-installed");

  auto applied = app.state->with_store([&desktop](Store& store) -> Status {
    auto snapshot = load_snapshot(store);
    if (!snapshot) {
      return fail(snapshot.error());
    }
    desktop.sync_preferences(snapshot->preferences);
    // The idle nudge is shown only at a launch at login.
    if (desktop.autostart_launch()) {
      startup_nudge(desktop, *snapshot);
    }
    return {};
  });
  // The outer failure means with_store could not run the callback; it is reported as a request to
  // restart setup.
  if (!applied) {
    return fail(std::string(kRestartSetupText));
  }
  // The callback's own failure, such as an unreadable snapshot, is returned as it is.
  if (!*applied) {
    return *applied;
  }
  shell::trace_mark("preferences-applied");

  // Started last, so the loop finds the platform installed and the preferences applied.
  if (!app.start_thread("vantoli-reminders",
                        [&desktop] { reminder_service_loop(desktop.app()); })) {
    return fail("the thread vantoli-reminders cannot be started");
  }
  return {};
}

bool handle_command(Application& app, shell::CommandCall call) {
  CommandContext* context = app.ready.load();
  if (context == nullptr) {
    // The shell delivers no call before the setup step has finished.
    std::fputs("vantoli: a command arrived before the application state existed\n", stderr);
    std::abort();
  }
  return invoke_handler(*context, std::move(call));
}

void handle_second_instance(Application& app, const std::vector<std::string>& arguments,
                            const std::string& working_directory) {
  if (app.desktop && app.desktop->has_runtime()) {
    on_second_instance(*app.desktop, arguments, working_directory);
  }
}

void handle_quit_signal(Application& app, shell::Shell& shell) {
  // With a runtime, quitting goes through the tray's quit item so toasts are cleared as they are
  // from the menu; without one, the shell exits directly.
  if (app.desktop && app.desktop->has_runtime()) {
    handle_tray_menu(*app.desktop, kMenuQuitId);
    return;
  }
  (void)shell.exit(0);
}

void close_store_and_exit(Application& app, int code) {
  if (app.state) {
    (void)app.state->with_store([code](Store& store) {
      // Statements first: the connection closes only once none is left.
      store.statements = {};
      store.connection.reset();
      std::fflush(nullptr);
      // Exits from inside the callback, so the process ends before with_store returns.
      std::_Exit(code);
    });
  }
  // Reached when no state was created or with_store did not run the callback.
  std::fflush(nullptr);
  std::_Exit(code);
}

std::string startup_failure_line(std::string_view reason) {
  // With the reason "disk full" the line is kStartupFailedText followed by ": disk full".
  std::string line(kStartupFailedText);
  line += ": ";
  line += reason;
  return line;
}

} // namespace vantoli
