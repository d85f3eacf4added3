#pragma once

// The xdg-activation token handed to the program with a request to come forward (a later
// launch, a notification's action, the tray's click). A Wayland compositor raises a window
// only with such a token; the next focus request of a window spends it.

#include <optional>
#include <string>

namespace vantoli::shell {

// Any thread. Replaces a token not spent yet; an empty token is ignored.
void offer_activation_token(std::string token);

// Any thread: the token offered last, once.
std::optional<std::string> take_activation_token();

} // namespace vantoli::shell
