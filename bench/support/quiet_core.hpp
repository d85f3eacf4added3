#pragma once

// The core without a desktop, for benchmarks: a desktop side and an event facility that do
// nothing, and a caller that waits for its answer as the shell's bridge would.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "ports/command_call.hpp"
#include "ports/event_emitter.hpp"
#include "state/desktop.hpp"

namespace vantoli::bench {

class QuietDesktop final : public Desktop {
public:
  void clear_reminder_banner() override {}
  void close_reminder_window() override {}
  void sync_preferences(const Preferences&) override {}
  Status deliver_reminder(const Notice&, const Preferences&) override { return {}; }
  Status open_main() override { return {}; }
  void clear_toasts() override {}
  void exit_app(int) override {}
  Result<PlatformStatus> apply_autostart(bool) override { return PlatformStatus{}; }
  PlatformStatus read_platform_status() override { return {}; }
  Result<std::string> notification_request_reply() override { return std::string(); }
};

class QuietEvents final : public shell::EventEmitter {
public:
  std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
};

class WaitingResponder final : public shell::Responder {
public:
  std::string wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return answer_.has_value(); });
    return *answer_;
  }

protected:
  void deliver(bool ok, std::string json) override {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = ok ? std::move(json) : "error: " + json;
    done_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::string> answer_;
};

} // namespace vantoli::bench
