/*
 * Tells whether the caller is on the main thread and sends tasks there: run at once when already
 * there, otherwise queued as a one-shot idle source that holds a heap copy of the task and frees
 * it when the source is removed.
 */
#include "shell/desktop/main_thread.hpp"

#include <atomic>
#include <thread>

#include <glib.h>

namespace vantoli::shell::desktop {

namespace {
std::atomic<std::thread::id> main_thread_id{};
} // namespace

void set_main_thread() {
  main_thread_id = std::this_thread::get_id();
}

bool on_main_thread() {
  // Either test counts: the stored id holds before the loop runs, ownership of the default context
  // once it does.
  return main_thread_id.load() == std::this_thread::get_id() ||
         g_main_context_is_owner(g_main_context_default()) != FALSE;
}

void invoke_on_main(std::function<void()> task) {
  if (on_main_thread()) {
    task();
    return;
  }
  // Not g_main_context_invoke: with no loop running it would run the task right here.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

} // namespace vantoli::shell::desktop
