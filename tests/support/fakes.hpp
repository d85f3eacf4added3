/*
 * Each fake records its calls as strings in a shared CallLog, and the log's mutex keeps one order
 * across threads. FakeDesktop and FakeEvents return results a test can set and run an optional
 * inside hook after logging, so a test can throw from a call or act during it. RecordingResponder
 * counts deliveries, keeps the latest answer and wakes anyone waiting for it.
 */
#pragma once

// Recording fakes of the desktop side, the shell's event facility and a call's responder.
// Everything they see goes to one log, so a test can check the order across all three.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ports/command_call.hpp"
#include "ports/event_emitter.hpp"
#include "records/json_writer.hpp"
#include "state/desktop.hpp"

namespace vantoli::testing {

class CallLog {
public:
  void add(std::string entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy, so a caller can inspect it while other threads keep adding entries.
  std::vector<std::string> entries() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
  }
  // Counts only exact matches of the whole entry.
  std::size_t count(const std::string& entry) const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) {
      n += e == entry ? 1 : 0;
    }
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    entries_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class FakeDesktop : public Desktop {
public:
  explicit FakeDesktop(CallLog& log) : log_(log) {}

  void clear_reminder_banner() override { record("clear_reminder_banner"); }
  void close_reminder_window() override { record("close_reminder_window"); }
  // Keeps a copy of each preferences value so a test can compare what was synced.
  void sync_preferences(const Preferences& preferences) override {
    synced.push_back(preferences);
    record("sync_preferences");
  }
  Status deliver_reminder(const Notice& notice, const Preferences&) override {
    delivered.push_back(notice);
    record("deliver_reminder " + notice.id);
    return deliver_result;
  }
  Status open_main() override {
    record("open_main");
    return open_main_result;
  }
  void clear_toasts() override { record("clear_toasts"); }
  void exit_app(int code) override { record("exit_app " + std::to_string(code)); }
  Result<PlatformStatus> apply_autostart(bool enabled) override {
    record(std::string("apply_autostart ") + (enabled ? "true" : "false"));
    return autostart_result;
  }
  PlatformStatus read_platform_status() override {
    record("read_platform_status");
    return status;
  }
  Result<std::string> notification_request_reply() override {
    record("notification_request_reply");
    return notification_reply;
  }

  // Runs inside the named operation, after it is logged (to fail it, or to look around).
  std::function<void(const std::string&)> inside;
  std::thread::id last_thread;

  Status deliver_result;
  Status open_main_result;
  Result<PlatformStatus> autostart_result = PlatformStatus{};
  PlatformStatus status;
  Result<std::string> notification_reply = std::string("ok");
  std::vector<Preferences> synced;
  std::vector<Notice> delivered;

private:
  // Records the calling thread, logs the operation and only then runs the hook, so an operation
  // whose hook throws still appears in the log.
  void record(const std::string& operation) {
    last_thread = std::this_thread::get_id();
    log_.add(operation);
    if (inside) {
      inside(operation);
    }
  }
  CallLog& log_;
};

class FakeEvents : public shell::EventEmitter {
public:
  explicit FakeEvents(CallLog& log) : log_(log) {}
  // Logs and runs the hook before checking fail, so even a failed emit is recorded.
  std::expected<void, std::string> emit(std::string_view event, std::string payload) override {
    log_.add("emit " + std::string(event) + " " + payload);
    if (inside) {
      inside(std::string(event));
    }
    if (fail) {
      return std::unexpected(std::string("no window"));
    }
    return {};
  }
  std::function<void(const std::string&)> inside;
  bool fail = false;

private:
  CallLog& log_;
};

// Keeps the one answer of a call; waiting for it is waiting for an event, not for time.
class RecordingResponder : public shell::Responder {
public:
  // With no log, deliveries are counted but not written as resolve or reject entries.
  explicit RecordingResponder(CallLog* log = nullptr) : log_(log) {}

  struct Answer {
    bool ok;
    std::string json;
  };

  // The answer, once given (the bound only guards against a hang in a broken build).
  std::optional<Answer> wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate skips spurious wakeups; if no answer arrives within the bound, this returns
    // nullopt.
    done_.wait_for(lock, std::chrono::seconds(30), [&] { return answer_.has_value(); });
    return answer_;
  }
  std::optional<Answer> now() {
    std::lock_guard<std::mutex> guard(mutex_);
    return answer_;
  }
  int deliveries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return deliveries_;
  }

protected:
  // The log is written before mutex_ is taken, because CallLog has its own lock.
  void deliver(bool ok, std::string json) override {
    if (log_ != nullptr) {
      log_->add(std::string(ok ? "resolve" : "reject"));
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // Every delivery is counted and the newest one replaces answer_, so a test can spot a second
    // answer.
    ++deliveries_;
    answer_ = Answer{ok, std::move(json)};
    done_.notify_all();
  }

private:
  CallLog* log_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Answer> answer_;
  int deliveries_ = 0;
};

// Gives a message in the form json_string writes it, for comparing with a rejection's json.
inline std::string rejection(std::string_view message) {
  return json_string(message);
}

} // namespace vantoli::testing
