/*
 * Chooses the tray backend the session supports, builds it, and routes later updates to whichever
 * backend holds the item. build decides at once from hosts_. build_when_host first asks a
 * TrayHostWait whether it can decide now; otherwise a GLib timeout polls every host_poll_interval,
 * with a Wait holding the spec and callback until the rule makes a choice. build_as maps a choice
 * to a backend, and updates go to the StatusNotifier backend when it knows the id, else to XEmbed.
 */
#include "shell/desktop/session_tray.hpp"

#include <glib.h>

#include <utility>

namespace vantoli::shell::desktop {

// The hosts are queried on each call, so the answer follows hosts that appear later.
TrayHosts session_tray_hosts() {
  return TrayHosts{status_notifier_host_present(), tray_host_present()};
}

// One pending build_when_host, owned by tray->wait_; its address is the data of the polling
// timeout.
struct SessionTray::Wait {
  SessionTray* tray = nullptr;
  TraySpec spec;
  std::function<void(std::expected<void, std::string>)> done;
  TrayHostWait rule;
  gint64 started_us = 0;
  guint source = 0;

  explicit Wait(std::chrono::milliseconds limit) : rule(limit) {}
  // If the Wait is destroyed before the rule chooses, removing the source stops tick from running
  // on freed memory.
  ~Wait() {
    if (source != 0) {
      g_source_remove(source);
    }
  }

  static gboolean tick(gpointer data) {
    auto* wait = static_cast<Wait*>(data);
    // Microseconds since the wait started, turned into milliseconds: 750000 us gives 750 ms, which
    // the rule weighs together with the current hosts.
    std::chrono::milliseconds elapsed((g_get_monotonic_time() - wait->started_us) / 1000);
    auto choice = wait->rule.observe(wait->tray->hosts_(), elapsed);
    if (!choice) {
      return G_SOURCE_CONTINUE;
    }
    // Zeroed before the Wait is destroyed: returning G_SOURCE_REMOVE already removes the source,
    // so the destructor must not remove it a second time.
    wait->source = 0;
    SessionTray* tray = wait->tray;
    // Owned by the tray until here; the outcome is handed on once.
    std::unique_ptr<Wait> self = std::move(tray->wait_);
    // wait_ is empty when done runs, so done may start another build_when_host, and self keeps
    // this Wait alive until the callback returns.
    self->done(tray->build_as(*choice, std::move(self->spec)));
    return G_SOURCE_REMOVE;
  }
};

SessionTray::SessionTray(MainThread& main, std::function<TrayHosts()> hosts)
    : main_(main), hosts_(std::move(hosts)), xembed_(main), status_notifier_(main) {}

SessionTray::~SessionTray() = default;

// NoTray, and any value outside the three cases, gives the error.
std::expected<void, std::string> SessionTray::build_as(TrayChoice choice, TraySpec spec) {
  switch (choice) {
  case TrayChoice::StatusNotifier:
    return status_notifier_.build(std::move(spec));
  case TrayChoice::XEmbed:
    return xembed_.build(std::move(spec));
  case TrayChoice::NoTray:
    break;
  }
  return std::unexpected<std::string>("no notification area on this desktop");
}

std::expected<void, std::string> SessionTray::build(TraySpec spec) {
  if (!main_.is_current()) {
    return std::unexpected<std::string>("the tray is built on the main thread");
  }
  return build_as(choose_tray(hosts_()), std::move(spec));
}

void SessionTray::build_when_host(TraySpec spec, std::chrono::milliseconds wait,
                                  std::function<void(std::expected<void, std::string>)> done) {
  if (!main_.is_current() || wait_) {
    done(std::unexpected<std::string>("the tray is built once, on the main thread"));
    return;
  }
  // A local rule decides first with zero time elapsed; if it already has a choice, no timeout is
  // made. It is then copied into the Wait, so polling continues from the state this first look
  // left.
  TrayHostWait rule(wait);
  if (auto now = rule.observe(hosts_(), std::chrono::milliseconds(0))) {
    done(build_as(*now, std::move(spec)));
    return;
  }
  wait_ = std::make_unique<Wait>(wait);
  wait_->tray = this;
  wait_->rule = rule;
  wait_->spec = std::move(spec);
  wait_->done = std::move(done);
  wait_->started_us = g_get_monotonic_time();
  // The timeout holds a raw pointer to the Wait and ends either through tick's return or through
  // the Wait's destructor.
  wait_->source =
      g_timeout_add(static_cast<guint>(host_poll_interval.count()), &Wait::tick, wait_.get());
}

bool SessionTray::exists(std::string_view id) const {
  return status_notifier_.exists(id) || xembed_.exists(id);
}

// An id the StatusNotifier backend does not hold goes to the XEmbed backend, which answers for it,
// including an id neither backend holds.
std::expected<void, std::string> SessionTray::set_icon(std::string_view id, Icon icon) {
  if (status_notifier_.exists(id)) {
    return status_notifier_.set_icon(id, std::move(icon));
  }
  return xembed_.set_icon(id, std::move(icon));
}

std::expected<void, std::string> SessionTray::set_tooltip(std::string_view id,
                                                          std::string tooltip) {
  if (status_notifier_.exists(id)) {
    return status_notifier_.set_tooltip(id, std::move(tooltip));
  }
  return xembed_.set_tooltip(id, std::move(tooltip));
}

std::expected<Icon, std::string> SessionTray::decode_png(std::span<const std::uint8_t> png) {
  return decode_png_icon(png);
}

} // namespace vantoli::shell::desktop
