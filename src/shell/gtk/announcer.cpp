// ATK's run-time version calls are declared without C linkage, unlike the rest of it.
#include <glib.h>
extern "C" {
#include <atk/atkversion.h>
}

#include "shell/gtk/announcer.hpp"

namespace vantoli::shell::gtk {

namespace {

// From GNOME 45 on (ATK 2.50; Debian 13 has 2.56) readers act on an ATK announcement, which
// Orca 48 says as the text alone. Debian 12's ATK 2.46 has the signal too, but its Orca 43
// ignores it: the version tells which road the desktop's reader takes.
constexpr guint kAnnouncingMinor = 50;

bool can_announce(AtkObject* accessible) {
  if (atk_get_major_version() == 2 && atk_get_minor_version() < kAnnouncingMinor) {
    return false;
  }
  const guint id = g_signal_lookup("announcement", G_OBJECT_TYPE(accessible));
  if (id == 0) {
    return false;
  }
  GSignalQuery query;
  g_signal_query(id, &query);
  return query.n_params == 1 &&
         (query.param_types[0] & ~G_SIGNAL_TYPE_STATIC_SCOPE) == G_TYPE_STRING;
}

} // namespace

Announcer::~Announcer() {
  if (source_ != nullptr) {
    gtk_widget_destroy(source_);
    g_object_unref(source_);
  }
}

void Announcer::say(GtkWidget* window, const std::string& text) {
  if (window == nullptr || text.empty()) {
    return;
  }
  AtkObject* window_accessible = gtk_widget_get_accessible(window);
  if (can_announce(window_accessible)) {
    // Only one road, or the reader says it twice. The info bar would be said with its role
    // after the text, and Orca 48 leaves its name out when it is the focused heading's.
    g_signal_emit_by_name(window_accessible, "announcement", text.c_str());
    return;
  }
  if (source_ == nullptr) {
    // A label never placed in a container: nothing is drawn, its accessible only speaks. Orca
    // presents an info bar that appears, whatever has the focus; as a notification it would
    // say "notification" first, and a name change alone it speaks only on the focused object.
    source_ = GTK_WIDGET(g_object_ref_sink(gtk_label_new(nullptr)));
    gtk_widget_show(source_);
    atk_object_set_role(gtk_widget_get_accessible(source_), ATK_ROLE_INFO_BAR);
  }
  AtkObject* accessible = gtk_widget_get_accessible(source_);
  atk_object_set_parent(accessible, window_accessible);
  // Named, then shown each time, so the same text twice appears twice. Never hidden in
  // between: Orca 48 drops an event of the type it had from the application under 0.1 s before.
  atk_object_set_name(accessible, text.c_str());
  atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

} // namespace vantoli::shell::gtk
