#pragma once

#include "shell/api/app_context.hpp"

namespace vantoli::app {

// The interface's files, generated at build time from its build folder.
shell::EmbeddedAssets embedded_assets();

} // namespace vantoli::app
