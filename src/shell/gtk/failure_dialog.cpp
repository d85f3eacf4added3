#include "shell/gtk/failure_dialog.hpp"

#include <csignal>
#include <string>

#include <glib-unix.h>
#include <gtk/gtk.h>

namespace vantoli::shell::gtk {

namespace {

// A detail may carry a file path, which need not be UTF-8; a label takes UTF-8 only.
std::string valid_text(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

} // namespace

void show_startup_failure(std::string_view title, std::string_view message, std::string_view detail,
                          const std::function<void()>& ready) {
  if (gdk_display_get_default() == nullptr) {
    ready();
    return;
  }
  const std::string primary = valid_text(message);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "%s", primary.c_str());
  if (!detail.empty()) {
    const std::string secondary = valid_text(detail);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
  }
  // Our own button: GTK's stock labels follow the process locale, the interface is French.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Fermer", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  const std::string caption = valid_text(title);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  // The end of the session does not wait for the user: the dialog closes as the program would.
  guint sources[3];
  int count = 0;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    sources[count++] = g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_CLOSE);
          return G_SOURCE_CONTINUE;
        },
        dialog);
  }
  // Only now: a signal sent before these sources existed would reach the shell's own, which no
  // longer end anything, and the dialog would wait for ever.
  ready();
  gtk_dialog_run(GTK_DIALOG(dialog));
  for (int i = 0; i < count; ++i) {
    g_source_remove(sources[i]);
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

} // namespace vantoli::shell::gtk
