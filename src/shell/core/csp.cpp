/*
 * Turns a policy into header text, adding the given extra sources to each script-src directive, or
 * a script-src of its own at the end when the policy has none; page_script_hashes returns the
 * hashes stored for the first page with a matching path.
 */
#include "shell/core/csp.hpp"

namespace vantoli::shell {

std::string csp_text(const ContentSecurityPolicy& policy,
                     std::span<const std::string_view> extra_script_sources) {
  std::string text;
  bool script_seen = false;
  auto append_directive = [&text](const std::string& name, auto&& sources_writer) {
    if (!text.empty()) {
      text += "; ";
    }
    text += name;
    sources_writer();
  };
  for (const auto& directive : policy) {
    append_directive(directive.name, [&] {
      for (const auto& source : directive.sources) {
        text += ' ';
        text += source;
      }
      if (directive.name == "script-src") {
        script_seen = true;
        for (auto source : extra_script_sources) {
          text += ' ';
          text += source;
        }
      }
    });
  }
  // Example: a policy of default-src 'self' alone, with one extra 'sha256-x', gives "default-src
  // 'self'; script-src 'sha256-x'". An empty policy with no extras gives an empty string.
  if (!script_seen && !extra_script_sources.empty()) {
    append_directive("script-src", [&] {
      for (auto source : extra_script_sources) {
        text += ' ';
        text += source;
      }
    });
  }
  return text;
}

std::span<const std::string_view> page_script_hashes(const EmbeddedAssets& assets,
                                                     std::string_view path) {
  for (const auto& page : assets.script_hashes) {
    if (page.path == path) {
      return page.hashes;
    }
  }
  return {};
}

} // namespace vantoli::shell
