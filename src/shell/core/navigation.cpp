/*
 * Decides which URIs count as the application's own and where a web view may navigate.
 */
#include "shell/core/navigation.hpp"

#include <string>

#include "shell/core/assets.hpp"

namespace vantoli::shell {

bool own_page(std::string_view uri, std::string_view dev_origin) {
  if (is_app_uri(uri)) {
    return true;
  }
  return !dev_origin.empty() && uri.starts_with(std::string(dev_origin) + "/");
}

bool navigation_allowed(std::string_view uri, std::string_view dev_origin, bool automation) {
  return own_page(uri, dev_origin) || (automation && uri == "about:blank");
}

} // namespace vantoli::shell
