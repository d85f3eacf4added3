#pragma once

// Desktop notifications through libnotify. Every call to the notification server runs on one
// thread of our own with its own main context, so a slow or hung server never holds the GTK
// main thread; callers wait for it a short bounded time only.

#include <chrono>
#include <memory>
#include <string>

#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell::desktop {

class LibnotifyNotifications final : public NotificationFacility {
public:
  // `record_path`: where the ids of the notifications left on screen are kept, so that the
  // next run withdraws them before it shows any (empty: nothing kept).
  LibnotifyNotifications(std::string app_name, std::string record_path,
                         std::chrono::milliseconds wait = std::chrono::seconds(2));
  ~LibnotifyNotifications() override;

  LibnotifyNotifications(const LibnotifyNotifications&) = delete;
  LibnotifyNotifications& operator=(const LibnotifyNotifications&) = delete;

  std::expected<void, std::string> show(NotificationRequest request) override;
  // Notifications closed here report no answer and no close any more.
  void close_all() override;
  void add_activation_listener(std::function<void()> listener) override;

  struct Impl;

private:
  std::shared_ptr<Impl> impl_;
};

} // namespace vantoli::shell::desktop
