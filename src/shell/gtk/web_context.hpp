#pragma once

// The one web context that every window's view shares.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace vantoli::shell::gtk {

class AssetServer;
class Automation;

// Keeps the views' storage under the application's data folder and their caches under the
// application's folder in `cache_home` (both made here), serves the assets and refuses
// downloads; lets the driver's sessions start when automation is given.
std::expected<WebKitWebContext*, std::string>
make_web_context(const std::filesystem::path& data_dir, const std::filesystem::path& cache_home,
                 std::string_view app_id, AssetServer& assets, Automation* automation);

} // namespace vantoli::shell::gtk
