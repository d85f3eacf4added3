/*
 * Finds the autostart argument, starts named detached threads and registers PlatformDesktop's
 * runtime once. register_runtime publishes the raw pointer only after the shell has taken the
 * shared runtime as managed state, so runtime() and has_runtime() on other threads see either null
 * or a runtime the shell keeps.
 */
#include "platform/runtime.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace vantoli {

bool has_autostart_arg(std::span<const std::string> arguments) {
  for (const auto& argument : arguments) {
    if (argument == kAutostartArg) {
      return true;
    }
  }
  return false;
}

bool start_detached_thread(const char* name, std::function<void()> body) {
  // The kernel keeps at most 15 bytes of a thread's name.
  std::string short_name = std::string(name).substr(0, 15);
  try {
    // Starting the thread reports failure as std::system_error, which becomes false; on success
    // the thread owns the name and the body.
    std::thread thread([short_name = std::move(short_name), body = std::move(body)] {
      pthread_setname_np(pthread_self(), short_name.c_str());
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Members start in declaration order, so environment_ has already been moved in when
// autostart_launch_ scans its arguments, and state_ is set before app_ dereferences it.
PlatformDesktop::PlatformDesktop(shell::Shell& shell, std::shared_ptr<AppState> state,
                                 PlatformEnvironment environment)
    : shell_(shell), state_(std::move(state)), environment_(std::move(environment)),
      autostart_launch_(has_autostart_arg(environment_.arguments)), app_{*state_, *this, shell_,
                                                                         environment_.now} {}

PlatformRuntime& PlatformDesktop::runtime() {
  PlatformRuntime* runtime = runtime_.load();
  if (runtime == nullptr) {
    std::fputs("vantoli: the platform runtime was used before it was registered\n", stderr);
    std::abort();
  }
  return *runtime;
}

Status PlatformDesktop::register_runtime(std::shared_ptr<PlatformRuntime> runtime) {
  PlatformRuntime* raw = runtime.get();
  // A null runtime, a second registration and the shell refusing it all give the same error.
  if (raw == nullptr || runtime_.load() != nullptr || !shell_.manage(std::move(runtime))) {
    return std::unexpected(std::string("the platform runtime is already registered"));
  }
  // The shell's managed state keeps it alive as long as the shell.
  runtime_.store(raw);
  return {};
}

} // namespace vantoli
