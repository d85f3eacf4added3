/*
 * Builds the fixed application context that the shell receives: the identity, one main window, a
 * production and a development content security policy, the capability table and the icons, joined
 * with the given asset set. The development policy starts as a copy of the production one and
 * widens only two directives for the local dev server.
 */
#include "app/context.hpp"

#include <string>

#include "app/app_icon.hpp"

namespace vantoli::app {

namespace {

shell::ContentSecurityPolicy production_policy() {
  // Pages talk to the core through the script bridge, which no policy governs; the
  // application's own scheme is the only other place they may reach.
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:"}},
      {"connect-src", {"vantoli:"}},
      {"font-src", {"'self'"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-src", {"'none'"}},
  };
}

shell::ContentSecurityPolicy development_policy() {
  auto policy = production_policy();
  std::string ws = std::string(kDevServerUrl);
  ws.replace(0, 4, "ws");
  // The directives are matched by name, so a directive missing from production_policy gets no
  // development source.
  for (auto& directive : policy) {
    if (directive.name == "script-src") {
      directive.sources.emplace_back("'unsafe-inline'");
    } else if (directive.name == "connect-src") {
      // connect-src gets both the WebSocket and the plain HTTP form of the dev server origin,
      // beside the application's own scheme.
      directive.sources.push_back(ws);
      directive.sources.emplace_back(kDevServerUrl);
    }
  }
  return policy;
}

} // namespace

shell::AppContext build_app_context(const shell::EmbeddedAssets& assets) {
  shell::AppContext context;
  context.identity = shell::Identity{
      .product_name = "Vantoli",
      .version = "0.1.15",
      .identifier = kIdentifier,
      .package_name = "vantoli",
      .description = "Retrouver le fil, une tâche à la fois",
      .authors = {},
  };
  shell::WindowConfig main;
  main.label = "main";
  main.page = "index.html";
  main.title = "Vantoli";
  main.width = 1100;
  main.height = 780;
  main.min_width = 640;
  main.min_height = 540;
  main.visible = true;
  main.focused = true;
  // The window is moved into the list only once every field is set.
  context.windows.push_back(std::move(main));
  context.csp = production_policy();
  context.dev_csp = development_policy();
  context.dev_url = kDevServerUrl;
  // Event listening and announcing are granted to both windows, refocus only to main, and
  // say_after_call only to reminder.
  const std::vector<std::string> windows{"main", "reminder"};
  context.capability = shell::Capability{
      .identifier = "main",
      .permissions = {{"plugin:event|listen", windows},
                      {"plugin:event|unlisten", windows},
                      {"plugin:screen-reader|announce", windows},
                      {"plugin:screen-reader|refocus", {"main"}},
                      {"plugin:screen-reader|say_after_call", {"reminder"}}},
  };
  context.icon_pngs = app_icon_pngs();
  context.assets = assets;
  return context;
}

} // namespace vantoli::app
