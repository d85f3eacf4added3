#pragma once

#include <functional>

namespace vantoli::shell::desktop {

// Runs `task` on the GTK main thread: at once when called there, otherwise from an idle source
// of the default main context. Never runs it on another thread.
void invoke_on_main(std::function<void()> task);

// The main thread is the owner of the default main context, or, before its loop runs, the
// thread that called this.
void set_main_thread();

bool on_main_thread();

} // namespace vantoli::shell::desktop
