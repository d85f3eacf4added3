/*
 * Rules between a notification request and what goes to the server: which traits a server has, how
 * title, body, icon and buttons are checked and laid out, which action keys a reply may carry, and
 * what a close code means. Requests pass through wire_notification before they are shown;
 * accepted_action and close_reason_from_code judge what the server sends back.
 */
#include "shell/desktop/notification_rules.hpp"

#include <glib.h>

namespace vantoli::shell::desktop {

std::string escape_markup(std::string_view text) {
  // The explicit length lets a view with no terminating NUL be escaped; the GLib copy is freed
  // once copied.
  gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

ServerTraits server_traits(const std::vector<std::string>& capabilities,
                           std::string_view server_name) {
  ServerTraits traits;
  for (const auto& capability : capabilities) {
    traits.reads_body_markup = traits.reads_body_markup || capability == "body-markup";
  }
  // GNOME's notification-daemon, GNOME Shell, KDE Plasma and mako open a notification's
  // default action on a click on its body and draw no button for it.
  static constexpr std::string_view body_click_servers[] = {"Notification Daemon", "gnome-shell",
                                                            "Plasma", "mako"};
  for (auto name : body_click_servers) {
    traits.default_action_is_body_click =
        traits.default_action_is_body_click || server_name == name;
  }
  return traits;
}

std::expected<WireNotification, std::string> wire_notification(const NotificationRequest& request,
                                                               const ServerTraits& server) {
  auto utf8 = [](std::string_view s) {
    // Embedded NUL bytes are refused too, since the texts later go out as C strings through c_str.
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr) &&
           s.find('\0') == std::string_view::npos;
  };
  if (!utf8(request.title) || !utf8(request.body)) {
    return std::unexpected<std::string>("notification text is not valid UTF-8");
  }
  WireNotification wire;
  // The summary is plain text for every server; only the body may be read as markup.
  wire.summary = request.title;
  // With markup read, a body of a<b> goes out as a&lt;b&gt;, so it shows as typed.
  wire.body = server.reads_body_markup ? escape_markup(request.body) : request.body;
  if (request.icon_path) {
    if (!utf8(*request.icon_path) || request.icon_path->empty() ||
        request.icon_path->front() != '/') {
      return std::unexpected<std::string>("notification icon path is not absolute");
    }
    wire.icon = *request.icon_path;
  }
  if (server.default_action_is_body_click) {
    // Drawn as no button, but a label is required all the same.
    wire.actions.emplace_back(std::string(default_action_key),
                              request.title.empty() ? std::string("…") : request.title);
  }
  // An empty, default or non-UTF-8 key, or a key already taken, fails the whole request: two
  // buttons both keyed reply stop at the second.
  for (const auto& button : request.buttons) {
    if (button.action.empty() || button.action == default_action_key || !utf8(button.action) ||
        !utf8(button.label)) {
      return std::unexpected<std::string>("invalid notification button");
    }
    for (const auto& [key, label] : wire.actions) {
      if (key == button.action) {
        return std::unexpected<std::string>("two notification buttons share an action");
      }
    }
    wire.actions.emplace_back(button.action, button.label);
  }
  // Timeout 0 is the protocol's never-expire value, so a kept notification stays until closed.
  if (request.keep) {
    wire.urgency = Urgency::Critical;
    wire.expire_timeout_ms = 0;
  }
  return wire;
}

std::expected<std::optional<std::string>, std::string>
accepted_action(std::string_view key, const std::vector<NotificationButton>& buttons,
                bool default_offered) {
  // An empty optional means the body was clicked and a filled one names the button; the default
  // key counts only when it was sent.
  if (key == default_action_key) {
    if (!default_offered) {
      return std::unexpected<std::string>("unknown notification action");
    }
    return std::optional<std::string>{};
  }
  for (const auto& button : buttons) {
    if (button.action == key) {
      return std::optional<std::string>{button.action};
    }
  }
  return std::unexpected<std::string>("unknown notification action");
}

CloseReason close_reason_from_code(std::uint32_t code) {
  // Codes 1 to 3 follow the protocol's close reasons; 0, 4 and anything else give Undefined.
  switch (code) {
  case 1:
    return CloseReason::Expired;
  case 2:
    return CloseReason::DismissedByUser;
  case 3:
    return CloseReason::ClosedByProgram;
  default:
    return CloseReason::Undefined;
  }
}

} // namespace vantoli::shell::desktop
