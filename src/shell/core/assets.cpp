/*
 * A request URI is first checked against the application's exact origin and split into path and
 * query; the bare path is then matched exactly against the embedded files. A matched asset's
 * Brotli data is expanded into a buffer of the size recorded with it, and its media type comes
 * from the extension. No function here keeps state between calls.
 */
#include "shell/core/assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace vantoli::shell {

std::string_view asset_path(std::string_view uri_path) {
  auto end = uri_path.find_first_of("?#");
  if (end != std::string_view::npos) {
    uri_path = uri_path.substr(0, end);
  }
  return uri_path;
}

// Linear scan in list order: the first asset with an equal path wins, so a later entry with a
// duplicate path is never found.
const EmbeddedAsset* find_asset(const EmbeddedAssets& assets, std::string_view path) {
  for (const auto& asset : assets.files) {
    if (asset.path == path) {
      return &asset;
    }
  }
  return nullptr;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  auto slash = path.rfind('/');
  // Only the last path segment is searched for a dot, so "/a.b/file" has no extension and is
  // served as bytes.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto ext = name.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      bool same = suffix.size() == ext.size() &&
                  std::equal(suffix.begin(), suffix.end(), ext.begin(), [](char a, char b) {
                    // Only the request's letter is lowered; the table is all lower case, so ".PNG"
                    // matches ".png".
                    return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
                  });
      if (same) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

std::expected<std::vector<std::uint8_t>, std::string> decompress(const EmbeddedAsset& asset) {
  // The buffer has exactly the recorded size: a stream needing more fails to decode, and a shorter
  // result is refused by the size check below.
  std::vector<std::uint8_t> out(asset.size);
  size_t out_size = out.size();
  auto result =
      BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &out_size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size) {
    return std::unexpected("asset " + std::string(asset.path) + " cannot be decompressed");
  }
  return out;
}

std::expected<AppUri, std::string> parse_app_uri(std::string_view uri) {
  std::string prefix = std::string(kOrigin);
  // A URI shorter than the origin gives a shorter substring, which compares unequal and is
  // refused.
  if (uri.substr(0, prefix.size()) != prefix) {
    return std::unexpected("not an application URI");
  }
  auto rest = uri.substr(prefix.size());
  if (rest.empty()) {
    return AppUri{"/", ""};
  }
  if (rest.front() != '/') {
    // "vantoli://localhost.evil/" or "vantoli://localhost:80/"
    return std::unexpected("not an application URI");
  }
  auto fragment = rest.find('#');
  if (fragment != std::string_view::npos) {
    rest = rest.substr(0, fragment);
  }
  AppUri parsed;
  auto query = rest.find('?');
  parsed.path = std::string(rest.substr(0, query));
  if (query != std::string_view::npos) {
    parsed.query = std::string(rest.substr(query + 1));
  }
  return parsed;
}

bool is_app_uri(std::string_view uri) {
  return parse_app_uri(uri).has_value();
}

} // namespace vantoli::shell
