#pragma once

// Where the application's pages come from: the embedded assets under vantoli://localhost/,
// or the interface's development server in a debug build made for it.

#include <string>
#include <string_view>
#include <vector>

namespace vantoli::shell::gtk {

#if defined(VANTOLI_DEV_SERVER) && !defined(NDEBUG)
inline constexpr bool kDevServer = true;
#else
inline constexpr bool kDevServer = false;
#endif

class Pages {
public:
  Pages() = default;
  // The development server's URL is used only when kDevServer is set.
  Pages(std::string_view dev_url, bool automation);

  // The address of a page given by its path and query among the assets.
  std::string uri(std::string_view page) const;
  // The pages that get the bridge.
  bool bridge_page(std::string_view uri) const;
  // Where a web view may go.
  bool allowed(std::string_view uri) const;
  // The URL patterns the bridge script is injected into.
  std::vector<std::string> script_patterns() const;

private:
  std::string dev_origin_;
  bool automation_ = false;
};

} // namespace vantoli::shell::gtk
