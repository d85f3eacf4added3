#pragma once

// The process's wiring: the objects that live until it ends, the setup step that brings the
// store, the desktop side and the reminder service to life, and the command entry point.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/dispatcher.hpp"
#include "platform/runtime.hpp"
#include "ports/command_call.hpp"
#include "records/result.hpp"
#include "shell/api/shell.hpp"
#include "state/app_state.hpp"

namespace vantoli {

inline constexpr std::string_view kStartupFailedText =
    "Vantoli n’a pas pu démarrer. Consulte docs/RECOVERY.md sans supprimer la base locale.";
inline constexpr std::string_view kDatabaseFileName = "vantoli.sqlite3";
inline constexpr int kFatalExitCode = 101;

// Everything the process keeps until it ends. Made before the shell runs, filled by the setup
// step, never destroyed: detached threads use it to the last instant.
struct Application {
  std::vector<std::string> arguments;
  std::function<Millis()> now = system_now_ms;
  ThreadStarter start_thread = start_detached_thread;

  std::shared_ptr<AppState> state;
  std::unique_ptr<PlatformDesktop> desktop;
  std::unique_ptr<CommandRuntime> commands;
  std::unique_ptr<CommandContext> command_context;
  // Published last, once everything a command needs exists.
  std::atomic<CommandContext*> ready{nullptr};
};

// Creates the folder and its missing parents, each new one readable by the user alone; an
// existing folder is left as it is.
Status create_data_dir(const std::filesystem::path& dir);

// The setup step: runs once on the shell's main thread before the event loop handles any
// event; any failure stops the start. Nothing done before a failure is undone.
Status setup_app(Application& app, shell::Shell& shell);

// The shell's handler of application commands.
bool handle_command(Application& app, shell::CommandCall call);

// A later launch hands over its arguments; only the main window comes forward.
void handle_second_instance(Application& app, const std::vector<std::string>& arguments,
                            const std::string& working_directory);

// SIGTERM (the session ends), SIGHUP or SIGINT: the same orderly quit as the tray's quit item.
void handle_quit_signal(Application& app, shell::Shell& shell);

// After the event loop ended with `code`: closes the store, so that its write-ahead log is
// checkpointed into the database file, and ends the process with that code. The store lock is
// kept to the end: no thread touches the store once it is closed.
[[noreturn]] void close_store_and_exit(Application& app, int code);

// The line written on the standard error stream when the start fails.
std::string startup_failure_line(std::string_view reason);

} // namespace vantoli
