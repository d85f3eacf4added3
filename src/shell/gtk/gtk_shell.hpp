#pragma once

// The GTK 3 + WebKitGTK implementation of the shell: one GtkApplication (single instance),
// one web context shared by every window, the application's pages served from the embedded
// assets under vantoli://localhost/, and the script bridge.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ports/command_call.hpp"
#include "shell/api/app_context.hpp"
#include "shell/api/desktop_facilities.hpp"
#include "shell/api/shell.hpp"

namespace vantoli::shell::gtk {

struct ShellOptions {
  AppContext context;
  // Every application command called from a page (names not starting with "plugin:").
  CommandHandler commands;
  // Runs once on the main thread after the context's windows exist, before the event loop
  // handles any event; a failure stops the start.
  std::function<Status(Shell&)> setup;
  // A later launch of the program hands over its arguments and working directory and ends.
  std::function<void(Shell&, std::vector<std::string> arguments, std::string working_directory)>
      on_second_instance;
  // SIGTERM (the end of the session), SIGHUP or SIGINT reached the running program; runs on
  // the main thread. Left empty, the event loop ends with code 0.
  std::function<void(Shell&)> on_quit_signal;
  // Made on the main thread once GTK is up; may be left empty.
  std::function<std::unique_ptr<DesktopFacilities>()> make_desktop;
};

// Runs the application until an exit request and returns its exit code. Fails with the
// reason when the start failed (no window is left open then). A second launch hands its
// command line to the running instance and returns 0.
std::expected<int, std::string> run(ShellOptions options, int argc, char** argv);

} // namespace vantoli::shell::gtk
