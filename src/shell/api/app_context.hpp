#pragma once

// The fixed description of the application that the shell is started with: identity, the
// start-up window, the page policies, the script permissions and the embedded assets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/api/shell.hpp"

namespace vantoli::shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  std::vector<std::string> authors;
};

struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

// Directives in the order they are written.
using ContentSecurityPolicy = std::vector<CspDirective>;

// A shell command that page script may call, for the windows named (exact labels), from the
// application's own pages only.
struct Permission {
  std::string command;
  std::vector<std::string> windows;
};

struct Capability {
  std::string identifier;
  std::vector<Permission> permissions;
};

// One file of the interface, Brotli-compressed.
struct EmbeddedAsset {
  std::string_view path; // "/index.html", "/assets/…"
  std::span<const std::uint8_t> brotli;
  std::size_t size = 0; // decompressed length
};

// The script hashes ("'sha256-…'") that the policy of one page allows.
struct PageScriptHashes {
  std::string_view path;
  std::span<const std::string_view> hashes;
};

struct EmbeddedAssets {
  std::span<const EmbeddedAsset> files;
  std::span<const PageScriptHashes> script_hashes;
};

struct AppContext {
  Identity identity;
  // The windows the shell creates at start-up.
  std::vector<WindowConfig> windows;
  ContentSecurityPolicy csp;
  // Used instead of csp by a development build that loads its pages from dev_url.
  ContentSecurityPolicy dev_csp;
  std::string dev_url;
  Capability capability;
  // The application icon as PNG files; the first one is the default window icon.
  std::vector<std::span<const std::uint8_t>> icon_pngs;
  EmbeddedAssets assets;
};

} // namespace vantoli::shell
