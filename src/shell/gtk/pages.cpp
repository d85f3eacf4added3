/*
 * Builds page addresses and answers origin questions, either for the fixed embedded origin or, in
 * a development build, for the development server's origin with its trailing slashes removed.
 * Outside development builds, own_page and navigation_allowed get an empty origin.
 */
#include "shell/gtk/pages.hpp"

#include "shell/core/assets.hpp"
#include "shell/core/navigation.hpp"

namespace vantoli::shell::gtk {

Pages::Pages(std::string_view dev_url, bool automation) : automation_(automation) {
  if (kDevServer) {
    dev_origin_ = dev_url;
    while (!dev_origin_.empty() && dev_origin_.back() == '/') {
      dev_origin_.pop_back();
    }
  }
}

std::string Pages::uri(std::string_view page) const {
  std::string base = kDevServer ? dev_origin_ : std::string(kOrigin);
  while (!page.empty() && page.front() == '/') {
    page.remove_prefix(1);
  }
  return base + "/" + std::string(page);
}

bool Pages::bridge_page(std::string_view uri) const {
  return own_page(uri, kDevServer ? dev_origin_ : std::string());
}

bool Pages::allowed(std::string_view uri) const {
  return navigation_allowed(uri, kDevServer ? dev_origin_ : std::string(), automation_);
}

std::vector<std::string> Pages::script_patterns() const {
  std::vector<std::string> patterns{std::string(kOrigin) + "/*"};
  if (kDevServer) {
    // Script patterns match no port: the development server's host is enough here, and calls
    // from any other origin are refused when they arrive.
    std::string dev_pages = dev_origin_;
    if (auto colon = dev_pages.rfind(':'); colon != std::string::npos && colon > 5) {
      dev_pages.erase(colon);
    }
    patterns.push_back(dev_pages + "/*");
  }
  return patterns;
}

} // namespace vantoli::shell::gtk
