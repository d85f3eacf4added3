#include "shell/gtk/web_context.hpp"

#include "shell/core/folders.hpp"
#include "shell/gtk/asset_server.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/interface_language.hpp"
#include "shell/gtk/startup_trace.hpp"

namespace vantoli::shell::gtk {

std::expected<WebKitWebContext*, std::string>
make_web_context(const std::filesystem::path& data_dir, AssetServer& assets,
                 Automation* automation) {
  // The data folder first, as the setup step makes it, so that its own error is the one told;
  // it and everything in it are the user's alone.
  auto base = data_dir / "webview";
  for (const auto& folder : {data_dir, base}) {
    if (auto made = create_private_folder(folder); !made) {
      return std::unexpected(made.error());
    }
  }
  auto cache = base / "cache";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  use_interface_language(context);

  assets.serve_on(context);

  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  if (tracing()) {
    g_signal_connect(
        context, "initialize-web-process-extensions",
        G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_mark("web-process-spawn"); }), nullptr);
  }

  if (automation != nullptr) {
    automation->allow_on(context);
  }
  return context;
}

} // namespace vantoli::shell::gtk
