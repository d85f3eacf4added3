#pragma once

// Serves the embedded interface under the application's own scheme, each file with its page's
// content security policy.

#include <functional>
#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/api/app_context.hpp"

namespace vantoli::shell::gtk {

class AssetServer {
public:
  // The assets and the policy are kept by reference: the shell owns them.
  AssetServer(const EmbeddedAssets& assets, const ContentSecurityPolicy& csp)
      : assets_(assets), csp_(csp) {}
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  // Registers the scheme on the context; the server must outlive it.
  void serve_on(WebKitWebContext* context);

private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);

  const EmbeddedAssets& assets_;
  const ContentSecurityPolicy& csp_;
  // Each file is decompressed once.
  std::map<std::string, GBytes*, std::less<>> served_;
};

} // namespace vantoli::shell::gtk
