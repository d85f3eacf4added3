#pragma once

// Carries work from any thread to the main thread (the one that runs the default GLib main
// context), in the order it was asked for. The GTK shell and the desktop facilities each hold one.

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantoli::shell {

class MainThread {
public:
  // Call on the thread that runs the main loop.
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == owner_; }

  // Runs the task at once on the main thread, else queues it. False when the loop has
  // stopped and the task will never run.
  bool post(std::function<void()> task);

  // Runs the function on the main thread and waits for its result; gives up when the loop
  // stops first.
  template <class T> std::expected<T, std::string> call(std::function<T()> fn) {
    if (is_current()) {
      return fn();
    }
    struct Slot {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<T> value;
      bool finished = false;
    };
    auto slot = std::make_shared<Slot>();
    bool queued = post([slot, fn = std::move(fn)] {
      T value = fn();
      std::lock_guard lock(slot->mutex);
      slot->value = std::move(value);
      slot->finished = true;
      slot->done.notify_all();
    });
    if (!queued) {
      return std::unexpected("the shell has stopped");
    }
    std::unique_lock lock(slot->mutex);
    while (!slot->finished) {
      if (stopped()) {
        return std::unexpected("the shell has stopped");
      }
      slot->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return std::move(*slot->value);
  }

  // No task runs after this; waiting callers give up.
  void stop();
  bool stopped() const;

private:
  // Shared with the idle source that drains it, which may outlive this object.
  struct Queue {
    mutable std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool scheduled = false;
    bool stopped = false;
  };
  static int drain(void* queue);

  std::thread::id owner_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

} // namespace vantoli::shell
