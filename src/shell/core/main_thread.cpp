/*
 * A task posted on the owning thread runs at once; from any other thread it joins a mutex-guarded
 * queue that a GLib idle source drains. The scheduled flag keeps at most one idle source pending.
 * That source holds its own shared_ptr to the queue, released by its destroy notify, so it can
 * drain after this object is gone. stop() marks the queue stopped and discards the waiting tasks.
 */
#include "shell/core/main_thread.hpp"

#include <glib.h>

namespace vantoli::shell {

MainThread::MainThread() : owner_(std::this_thread::get_id()) {}

MainThread::~MainThread() {
  stop();
}

bool MainThread::post(std::function<void()> task) {
  if (is_current()) {
    if (stopped()) {
      return false;
    }
    task();
    return true;
  }
  std::lock_guard lock(queue_->mutex);
  if (queue_->stopped) {
    return false;
  }
  queue_->tasks.push_back(std::move(task));
  if (!queue_->scheduled) {
    queue_->scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainThread::drain, new std::shared_ptr<Queue>(queue_),
                    [](void* data) { delete static_cast<std::shared_ptr<Queue>*>(data); });
  }
  return true;
}

int MainThread::drain(void* data) {
  auto& queue = *static_cast<std::shared_ptr<Queue>*>(data);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(queue->mutex);
    // Tasks run outside the lock, so a task may post again; that post sees scheduled false and
    // adds a new idle source.
    tasks.swap(queue->tasks);
    queue->scheduled = false;
    if (queue->stopped) {
      return G_SOURCE_REMOVE;
    }
  }
  for (auto& task : tasks) {
    // An exit asked by an earlier task drops the rest.
    if (queue->stopped) {
      break;
    }
    task();
  }
  return G_SOURCE_REMOVE;
}

void MainThread::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopped = true;
    dropped.swap(queue_->tasks);
  }
}

bool MainThread::stopped() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->stopped;
}

} // namespace vantoli::shell
