#pragma once

#include <string_view>

namespace vantoli::shell {

// Name of the script message handler the bridge posts to.
inline constexpr std::string_view kMessageHandler = "vantoli";

// The user script run at document start in the top frame of the application's pages.
std::string_view bridge_script();

// Bodies of the page functions the shell calls, with their arguments passed as data.
// reply: token (s), id (number), ok (1 or 0), value (JSON text).
std::string_view reply_function_body();
// event: token (s), event (s), eventId (number), handler (number), object (JSON text).
std::string_view event_function_body();

} // namespace vantoli::shell
