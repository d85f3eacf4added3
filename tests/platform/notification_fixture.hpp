#pragma once

// The desktop side over the recording fake shell and the shared store. The notification
// queue's receiving end stays with the test, so what was queued is read back without a worker
// thread; threads the code asks for are kept, not started, until the test runs them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "persistence/sqlite.hpp"
#include "platform/fake_shell.hpp"
#include "platform/notifications.hpp"
#include "platform/runtime.hpp"
#include "platform/thread_recorder.hpp"
#include "support/app_state_test.hpp"

namespace vantoli::testing {

class NotificationFixture : public AppStateTest {
protected:
  NotificationFixture() {
    PlatformEnvironment environment;
    environment.now = [this] { return clock.load(); };
    environment.start_thread = threads.starter();
    app = std::make_unique<PlatformDesktop>(shell, state, std::move(environment));
    shell.add_window("main");
  }

  // Registers the runtime, with the queue's receiving end kept here (none: no worker).
  void install(bool dev_build = false, bool worker = true,
               std::optional<std::string> icon = std::nullopt) {
    BannerService service;
    if (worker) {
      auto [sender, receiving] = BannerChannel::open();
      service.banner_sender = std::move(sender);
      receiver.emplace(std::move(receiving));
    }
    service.toast_icon_path = std::move(icon);
    service.dev_build = dev_build;
    runtime = std::make_shared<PlatformRuntime>(std::move(service), "/home/léa/données");
    ASSERT_TRUE(app->register_runtime(runtime).has_value());
  }

  // Everything queued for the worker so far.
  std::vector<BannerCommand> queued() {
    std::vector<BannerCommand> commands;
    while (receiver) {
      auto next = receiver->try_receive();
      if (!next) {
        break;
      }
      commands.push_back(std::move(*next));
    }
    return commands;
  }

  // Runs the worker over what is queued now, on the test thread.
  void run_worker() {
    auto [sender, receiving] = BannerChannel::open();
    for (auto& command : queued()) {
      sender->send(std::move(command));
    }
    sender.reset();
    banner_worker_loop(std::move(receiving), *app);
  }

  void set_preferences(const std::function<void(Preferences&)>& change) {
    Preferences preferences;
    preferences.onboarding_done = true;
    preferences.notifications_enabled = true;
    change(preferences);
    auto saved =
        with_store([&](Store& store) { return store.save_preferences(preferences, kNoon); });
    ASSERT_TRUE(saved.has_value()) << saved.error();
  }

  // A task in progress titled "Rapport" with one open reminder event of the kind.
  std::string add_open_event(const std::string& kind) {
    TaskInput input;
    input.title = "Rapport";
    auto created =
        with_store([&](Store& store) { return store.create_task(input, kNoon - 120000); });
    EXPECT_TRUE(created.has_value());
    task_id = created->tasks.at(0).id;
    auto started = with_store([&](Store& store) {
      return store.transition_task(task_id, 1, "start", false, kNoon - 60000);
    });
    EXPECT_TRUE(started.has_value()) << started.error();
    std::string event_id = "event-" + kind;
    exec("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, day_key) "
         "VALUES ('" +
         event_id + "', '" + task_id + "', '" + kind + "', 1, " + std::to_string(kNoon - 1000) +
         ", '2026-03-10')");
    return event_id;
  }

  std::string task_status() {
    return text("SELECT status FROM tasks WHERE id = '" + task_id + "'").value_or("?");
  }

  // The log entries that start with the prefix, in order.
  std::vector<std::string> logged(std::string_view prefix) {
    std::vector<std::string> found;
    for (auto& entry : shell.log.entries()) {
      if (std::string_view(entry).starts_with(prefix)) {
        found.push_back(entry);
      }
    }
    return found;
  }

  FakeShell shell;
  std::atomic<Millis> clock{kNoon};
  ThreadRecorder threads;
  std::unique_ptr<PlatformDesktop> app;
  std::shared_ptr<PlatformRuntime> runtime;
  std::optional<BannerChannel::Receiver> receiver;
  std::string task_id;
};

} // namespace vantoli::testing
