/*
 * Runs the asynchronous command tasks on two asio thread pools, one per lane, each sized to at
 * least one thread. spawn posts a task to its lane's pool and returns.
 */
#include <asio.hpp>

#include <utility>

#include "commands/dispatcher.hpp"

namespace vantoli {

namespace {
std::size_t at_least_one(std::size_t threads) {
  return threads == 0 ? 1 : threads;
}
} // namespace

struct CommandRuntime::Impl {
  Impl(std::size_t store_threads, std::size_t lock_free_threads)
      : store(at_least_one(store_threads)), lock_free(at_least_one(lock_free_threads)) {}
  asio::thread_pool store;
  asio::thread_pool lock_free;
};

CommandRuntime::CommandRuntime(std::size_t store_threads, std::size_t lock_free_threads)
    : impl_(std::make_unique<Impl>(store_threads, lock_free_threads)) {}

CommandRuntime::~CommandRuntime() {
  // Both pools are stopped before either is joined, so queued tasks are discarded instead of run.
  impl_->store.stop();
  impl_->lock_free.stop();
  impl_->store.join();
  impl_->lock_free.join();
}

void CommandRuntime::spawn(Lane lane, std::function<void()> task) {
  asio::post(lane == Lane::store ? impl_->store : impl_->lock_free, std::move(task));
}

void CommandRuntime::join() {
  impl_->store.join();
  impl_->lock_free.join();
}

} // namespace vantoli
