#pragma once

// The application context: everything about Vantoli that is fixed when it is built.

#include "shell/api/app_context.hpp"

namespace vantoli::app {

inline constexpr const char* kIdentifier = "org.vantoli.Vantoli";
inline constexpr const char* kDevServerUrl = "http://127.0.0.1:5173";

// Joins the fixed configuration with the asset set; cannot fail.
shell::AppContext build_app_context(const shell::EmbeddedAssets& assets);

// The context with the assets embedded in the program.
shell::AppContext create_app_context();

} // namespace vantoli::app
