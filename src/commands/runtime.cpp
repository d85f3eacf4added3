#include <asio.hpp>

#include <utility>

#include "commands/dispatcher.hpp"

namespace vantoli {

struct CommandRuntime::Impl {
  explicit Impl(std::size_t threads) : pool(threads) {}
  asio::thread_pool pool;
};

CommandRuntime::CommandRuntime(std::size_t threads)
    : impl_(std::make_unique<Impl>(threads == 0 ? 1 : threads)) {}

CommandRuntime::~CommandRuntime() {
  impl_->pool.stop();
  impl_->pool.join();
}

void CommandRuntime::spawn(std::function<void()> task) {
  asio::post(impl_->pool, std::move(task));
}

void CommandRuntime::join() {
  impl_->pool.join();
}

} // namespace vantoli
