#pragma once

// A start-up failure shown where the user sees it: a program started from the menu has no
// terminal to read its standard error stream.

#include <functional>
#include <string_view>

namespace vantoli::shell::gtk {

// Shows the message (and its detail beneath) in an error dialog titled `title`, and returns
// once the user has closed it, or at SIGTERM, SIGHUP or SIGINT. Does nothing when GTK has no
// display. `ready` runs once those signals close the dialog (at once when there is no display):
// whoever watches the failure may then be told, and may end the program from then on. Call it
// on the main thread after run() has returned.
void show_startup_failure(std::string_view title, std::string_view message, std::string_view detail,
                          const std::function<void()>& ready);

} // namespace vantoli::shell::gtk
