#pragma once

#include <webkit2/webkit2.h>

namespace vantoli::shell::gtk {

// The interface is French whatever the desktop's locale: the web view's own formats (the
// order of date fields, the 24-hour clock, the decimal comma) follow these languages.
void use_interface_language(WebKitWebContext* context);

} // namespace vantoli::shell::gtk
