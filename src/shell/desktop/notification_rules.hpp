#pragma once

// What a notification request becomes on the wire, and which answers from the notification
// server are taken. Pure functions (GLib for the markup escape only).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell::desktop {

// The action key of a click on the notification's body.
inline constexpr std::string_view default_action_key = "default";

enum class Urgency : std::uint8_t { Low = 0, Normal = 1, Critical = 2 };

struct WireNotification {
  std::string summary;
  // Escaped for markup when the server reads markup in bodies.
  std::string body;
  std::string icon;
  // (key, label) pairs in display order; the body click's default action, when offered, is
  // first.
  std::vector<std::pair<std::string, std::string>> actions;
  Urgency urgency = Urgency::Normal;
  // -1: the server's default; 0: never expires.
  int expire_timeout_ms = -1;
};

// Escapes &, <, >, ' and " so that a text shows as itself where markup is read.
std::string escape_markup(std::string_view text);

// What the running notification server does with what we send.
struct ServerTraits {
  bool reads_body_markup = false;
  // The default action is taken as a click on the body and drawn as no button.
  bool default_action_is_body_click = false;
};

// From the server's capabilities and its name (GetServerInformation). Some servers draw every
// action as a button, the default one included, or list it with the buttons; the protocol has
// no capability that tells, so the default action goes only to servers known to take it as the
// body click.
ServerTraits server_traits(const std::vector<std::string>& capabilities,
                           std::string_view server_name);

// Checks the request (texts are UTF-8; button actions are distinct, not empty and not the
// default action) and builds what is sent to the server.
std::expected<WireNotification, std::string> wire_notification(const NotificationRequest& request,
                                                               const ServerTraits& server);

// What an action key sent by the server means for a notification of ours: the button's action,
// nullopt for a body click (only where the default action was offered), or an error for a key
// we never offered.
std::expected<std::optional<std::string>, std::string>
accepted_action(std::string_view key, const std::vector<NotificationButton>& buttons,
                bool default_offered);

// Reason codes of the notification protocol; anything unknown is Undefined.
CloseReason close_reason_from_code(std::uint32_t code);

} // namespace vantoli::shell::desktop
