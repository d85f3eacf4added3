// The floor of the start-up benchmark: a bare WebKitGTK window of the program's size that loads
// a one-line page from the same custom scheme, with nothing else. It writes the same start-up
// marks as the program when VANTOLI_STARTUP_TRACE names a file.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// serve answers every request on the scheme with this page, whatever path was asked. Its length,
// 49 bytes, comes from strlen and does not include the terminating null.
constexpr const char* kPage = "<!doctype html><meta charset=utf-8><p>Vantoli</p>";

FILE* trace_file() {
  // The lambda runs only on the first call. The file opens in append mode, so repeated runs add to
  // one trace. An unset or empty variable gives null, and then every mark writes nothing.
  static FILE* file = [] {
    const char* path = std::getenv("VANTOLI_STARTUP_TRACE");
    return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

void mark(const char* name, const char* detail = nullptr) {
  if (FILE* file = trace_file()) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Lines read "<ns> name[ detail]" on CLOCK_MONOTONIC; for example, 2 s and 5 ns print as
    // 2000000005. The space comes only with a detail.
    std::fprintf(file, "%lld %s%s%s\n",
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, name,
                 detail != nullptr ? " " : "", detail != nullptr ? detail : "");
    // Flushing each mark makes the line reach the file at once, while the process is still
    // running.
    std::fflush(file);
  }
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // A null destroy notify fits because kPage is static and needs no freeing.
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)),
                                   "text/html");
  g_object_unref(stream);
  char detail[64];
  // The path is fixed, so the mark is always "asset /index.html 49".
  std::snprintf(detail, sizeof detail, "/index.html %zu", std::strlen(kPage));
  mark("asset", detail);
}

void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // The array is indexed by the event's value, so it must follow WebKitLoadEvent's order: started,
  // redirected, committed, finished.
  static const char* const kNames[] = {"load-started", "load-redirected", "load-committed",
                                       "load-finished"};
  mark(kNames[event]);
}

} // namespace

int main(int argc, char** argv) {
  mark("main");
  gtk_init(&argc, &argv);
  mark("gtk-ready");
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "vantoli", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The custom scheme is treated as a secure origin and allowed cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, "vantoli");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vantoli");
  // The handlers are connected only when tracing, so untraced runs do no extra work.
  if (trace_file() != nullptr) {
    g_signal_connect(context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { mark("web-process-spawn"); }),
                     nullptr);
  }
  mark("web-context-ready");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Vantoli");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 780);
  // Closing the window ends gtk_main, and with it the program.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  if (trace_file() != nullptr) {
    g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vantoli://localhost/index.html");
  mark("page-requested");
  gtk_widget_show_all(window);
  mark("window-shown");
  gtk_main();
  return 0;
}
