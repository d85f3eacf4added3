/*
 * Builds the web context shared by every view. It derives the storage and cache folders, makes
 * them private, and points a website data manager at them. The context then gets a document-viewer
 * cache model, the interface's language, the asset server, a handler that cancels every download,
 * a trace mark for each web process spawn when tracing, and automation when it is given. The
 * caller owns the returned context.
 */
#include "shell/gtk/web_context.hpp"

#include "shell/core/folders.hpp"
#include "shell/gtk/asset_server.hpp"
#include "shell/gtk/automation.hpp"
#include "shell/gtk/interface_language.hpp"
#include "shell/gtk/startup_trace.hpp"

namespace vantoli::shell::gtk {

std::expected<WebKitWebContext*, std::string>
make_web_context(const std::filesystem::path& data_dir, const std::filesystem::path& cache_home,
                 std::string_view app_id, AssetServer& assets, Automation* automation) {
  auto folders = web_view_folders(data_dir, cache_home, app_id);
  if (!folders) {
    return std::unexpected(folders.error());
  }
  // The data folder first, as the setup step makes it, so that its own error is the one told;
  // it and everything in it are the user's alone, and so are the caches.
  for (const auto& folder : {data_dir, folders->storage, folders->cache}) {
    if (auto made = create_private_folder(folder); !made) {
      return std::unexpected(made.error());
    }
  }
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", folders->storage.c_str(),
                                      "base-cache-directory", folders->cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps the manager, so this function's own reference is dropped.
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  use_interface_language(context);

  assets.serve_on(context);

  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     // Every download is cancelled, whatever starts it.
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  if (tracing()) {
    g_signal_connect(
        context, "initialize-web-extensions",
        G_CALLBACK(+[](WebKitWebContext*, gpointer) { trace_mark("web-process-spawn"); }), nullptr);
  }

  if (automation != nullptr) {
    automation->allow_on(context);
  }
  return context;
}

} // namespace vantoli::shell::gtk
