/*
 * Polls the first traced view's page for its performance marks and writes them on the shell's
 * monotonic clock. trace_page_marks schedules one Reading 300 ms on. read_marks runs the script,
 * and marks_read either converts the answer or schedules another read 100 ms later. The Reading
 * holds a reference to the view, and both are released once marks arrive or retries run out, when
 * page:done is written.
 */
#include "shell/gtk/startup_trace.hpp"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoli::shell::gtk {

namespace {

// The page's clock is performance.now(); the mid-point of the call maps it onto ours.
constexpr std::string_view kReadMarks = R"JS(
  const marks = performance.getEntriesByType("mark").filter((m) => m.name.startsWith("vantoli:"));
  if (!marks.some((m) => m.name === "vantoli:data-painted")) return null;
  const out = marks.map((m) => [m.name.slice(8), m.startTime]);
  const nav = performance.getEntriesByType("navigation")[0];
  if (nav) {
    for (const key of ["responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"]) {
      if (nav[key] > 0) out.push(["nav-" + key, nav[key]]);
    }
  }
  for (const r of performance.getEntriesByType("resource")) {
    out.push(["resource-end " + r.name.replace(/^.*\//, ""), r.responseEnd]);
  }
  return JSON.stringify({ now: performance.now(), marks: out });
)JS";

struct Reading {
  WebKitWebView* view;
  std::int64_t asked_at = 0;
  int tries = 0;
};

gboolean read_marks(gpointer data);

void marks_read(GObject* view, GAsyncResult* result, gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  std::int64_t answered_at = monotonic_ns();
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  bool done = false;
  if (error != nullptr) {
    g_error_free(error);
  } else if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    if (parsed.is_object()) {
      // The page's now is taken to match the mid-point of the call. Asked at 2,000,000,000 ns and
      // answered at 2,004,000,000 gives 2,002,000,000; a mark at 50 ms with a page now of 150 ms
      // lands 100 ms earlier, at 1,902,000,000.
      std::int64_t middle = reading->asked_at + (answered_at - reading->asked_at) / 2;
      double page_now = parsed["now"].get<double>();
      for (const auto& mark : parsed["marks"]) {
        auto at = middle + static_cast<std::int64_t>((mark[1].get<double>() - page_now) * 1e6);
        trace_mark_at(at, "page:" + mark[0].get<std::string>(), {});
      }
      done = true;
    }
  }
  if (value != nullptr) {
    g_object_unref(value);
  }
  // The script returns null until the data-painted mark exists; after 101 answers without marks,
  // about ten seconds of 100 ms waits, reading stops.
  if (done || ++reading->tries > 100) {
    trace_mark_at(monotonic_ns(), "page:done", {});
    g_object_unref(reading->view);
    delete reading;
    return;
  }
  g_timeout_add(100, &read_marks, reading);
}

gboolean read_marks(gpointer data) {
  auto* reading = static_cast<Reading*>(data);
  reading->asked_at = monotonic_ns();
  webkit_web_view_call_async_javascript_function(reading->view, kReadMarks.data(),
                                                 static_cast<gssize>(kReadMarks.size()), nullptr,
                                                 nullptr, nullptr, nullptr, &marks_read, reading);
  // Each timeout fires once; marks_read schedules the next.
  return G_SOURCE_REMOVE;
}

} // namespace

void trace_page_marks(WebKitWebView* view) {
  // Only the first non-null view traced in the process is read; without tracing the flag stays
  // unset.
  static bool started = false;
  if (!tracing() || started || view == nullptr) {
    return;
  }
  started = true;
  auto* reading = new Reading{WEBKIT_WEB_VIEW(g_object_ref(view))};
  g_timeout_add(300, &read_marks, reading);
}

} // namespace vantoli::shell::gtk
