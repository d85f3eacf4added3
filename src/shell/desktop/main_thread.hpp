#pragma once

#include <functional>

namespace vantoli::shell::desktop {

// Runs `task` on the GTK main thread: at once when called there, otherwise from an idle source
// of the default main context. Never runs it on another thread.
void invoke_on_main(std::function<void()> task);

bool on_main_thread();

} // namespace vantoli::shell::desktop
