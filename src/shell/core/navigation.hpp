#pragma once

// Where a web view may go.

#include <string_view>

namespace vantoli::shell {

// True for the application's own pages, and for the development server's when its origin
// ("http://127.0.0.1:5173", no trailing slash) is given: the only pages that get the bridge.
bool own_page(std::string_view uri, std::string_view dev_origin);

// Own pages only; about:blank as well while WebDriver drives the program (its sessions may
// start there). Everything else is denied, in every frame.
bool navigation_allowed(std::string_view uri, std::string_view dev_origin, bool automation);

} // namespace vantoli::shell
