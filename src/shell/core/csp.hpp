#pragma once

#include <span>
#include <string>
#include <string_view>

#include "shell/api/app_context.hpp"

namespace vantoli::shell {

// The policy as a header value: "default-src 'self'; script-src 'self' 'sha256-…'; …".
// The extra sources are added to script-src (created when the policy has none).
std::string csp_text(const ContentSecurityPolicy& policy,
                     std::span<const std::string_view> extra_script_sources = {});

// The script hashes the assets hold for the page at this path (none for other files).
std::span<const std::string_view> page_script_hashes(const EmbeddedAssets& assets,
                                                     std::string_view path);

} // namespace vantoli::shell
