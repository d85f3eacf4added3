#pragma once

// The page's side of the start-up marks (see shell/core/startup_trace.hpp).

#include <webkit2/webkit2.h>

#include "shell/core/startup_trace.hpp"

namespace vantoli::shell::gtk {

// Main thread. Once per process, when tracing: reads the page's own `performance` marks once
// the page has marked its first paint with data, and writes them on the shell's clock as
// "page:<name>", then "page:done".
void trace_page_marks(WebKitWebView* view);

} // namespace vantoli::shell::gtk
