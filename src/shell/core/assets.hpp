#pragma once

// Serving the embedded interface: exact lookup of a request path, MIME types and Brotli
// decoding. Nothing here touches GTK, so it is tested without a display.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/api/app_context.hpp"

namespace vantoli::shell {

inline constexpr std::string_view kScheme = "vantoli";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kOrigin = "vantoli://localhost";

// The asset path a request names: the path without its query string or fragment.
std::string_view asset_path(std::string_view uri_path);

// The asset with exactly this path, or null.
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view path);

// Media type from the file name's extension; unknown extensions are served as bytes.
std::string_view mime_type_for(std::string_view path);

std::expected<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedAsset& asset);

// Splits "vantoli://localhost/x?y" into its path and query; fails for any other origin.
struct AppUri {
  std::string path;  // "/x"
  std::string query; // "y" (without "?")
};
std::expected<AppUri, std::string> parse_app_uri(std::string_view uri);

// True when the URI belongs to one of the application's own pages.
bool is_app_uri(std::string_view uri);

} // namespace vantoli::shell
