// The vantoli program: the GTK shell with its desktop facilities, the command dispatcher and
// the setup step.

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "app/context.hpp"
#include "heap/heap_settings.hpp"
#include "program/startup.hpp"
#include "shell/core/startup_trace.hpp"
#include "shell/desktop/desktop.hpp"
#include "shell/gtk/failure_dialog.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

struct ContextJob {
  std::optional<vantoli::shell::AppContext> context;
  bool failed = false;
};

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = vantoli::app::create_app_context();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

// The context holds the whole interface; it is built on a thread with a roomy stack.
vantoli::shell::AppContext create_context_on_big_stack() {
  ContextJob job;
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = pthread_attr_init(&attributes) == 0 &&
                 pthread_attr_setstacksize(&attributes, 8u << 20) == 0 &&
                 pthread_create(&thread, &attributes, &build_context, &job) == 0;
  if (!started) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(vantoli::kFatalExitCode);
  }
  pthread_attr_destroy(&attributes);
  pthread_setname_np(thread, "vantoli-context");
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) {
    std::fputs("vantoli: the generated application context failed during creation\n", stderr);
    std::exit(vantoli::kFatalExitCode);
  }
  return std::move(*job.context);
}

} // namespace

int main(int argc, char** argv) {
  vantoli::heap::keep_freed_memory();
  vantoli::shell::trace_mark("main");
  // Never destroyed: the detached threads use it until the process ends.
  auto* application = new vantoli::Application();
  for (int i = 0; i < argc; ++i) {
    application->arguments.emplace_back(argv[i]);
  }

  vantoli::shell::gtk::ShellOptions options;
  options.on_second_instance = [application](vantoli::shell::Shell&,
                                             std::vector<std::string> arguments,
                                             std::string working_directory) {
    vantoli::handle_second_instance(*application, arguments, working_directory);
  };
  options.make_desktop = [] {
    vantoli::shell::desktop::DesktopConfig config;
    config.app_name = "Vantoli";
    config.autostart.app_id = vantoli::app::kIdentifier;
    config.autostart.app_name = "Vantoli";
    config.autostart.arguments = {std::string(vantoli::kAutostartArg)};
    return vantoli::shell::desktop::make_desktop_facilities(std::move(config));
  };
  options.commands = [application](vantoli::shell::CommandCall call) {
    return vantoli::handle_command(*application, std::move(call));
  };
  options.on_quit_signal = [application](vantoli::shell::Shell& shell) {
    vantoli::handle_quit_signal(*application, shell);
  };
  options.setup = [application](vantoli::shell::Shell& shell) {
    return vantoli::setup_app(*application, shell);
  };
  options.context = create_context_on_big_stack();
  vantoli::shell::trace_mark("context-built");

  auto code = vantoli::shell::gtk::run(std::move(options), argc, argv);
  if (!code) {
    // Started from the menu, nobody reads the standard error stream. The store is left as the
    // failing step left it while the dialog waits. The line comes once a signal can end it.
    vantoli::shell::gtk::show_startup_failure(
        "Vantoli", vantoli::kStartupFailedText, code.error(), [&code] {
          std::fprintf(stderr, "%s\n", vantoli::startup_failure_line(code.error()).c_str());
          std::fflush(nullptr);
        });
    std::fflush(nullptr);
    std::_Exit(vantoli::kFatalExitCode);
  }
  // Threads are not joined and nothing else is torn down: the store is safe at any instant, and
  // closing it leaves the database in its one file.
  vantoli::close_store_and_exit(*application, *code);
}
