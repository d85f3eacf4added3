#pragma once

// A start-up failure shown where the user sees it: a program started from the menu has no
// terminal to read its standard error stream.

#include <string_view>

namespace vantoli::shell::gtk {

// Shows the message (and its detail beneath) in an error dialog titled `title`, and returns
// once the user has closed it, or at SIGTERM, SIGHUP or SIGINT. Does nothing when GTK has no
// display. Call it on the main thread after run() has returned.
void show_startup_failure(std::string_view title, std::string_view message,
                          std::string_view detail);

} // namespace vantoli::shell::gtk
