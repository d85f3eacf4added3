#include "shell/gtk/announcer.hpp"

namespace vantoli::shell::gtk {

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
  if (source_ == nullptr) {
    // A label never placed in a container: nothing is drawn, its accessible only speaks. Orca
    // presents an info bar that appears, whatever has the focus; as a notification it would
    // say "notification" first, and a name change alone it speaks only on the focused object.
    source_ = GTK_WIDGET(g_object_ref_sink(gtk_label_new(nullptr)));
    gtk_widget_show(source_);
    atk_object_set_role(gtk_widget_get_accessible(source_), ATK_ROLE_INFO_BAR);
  }
  AtkObject* accessible = gtk_widget_get_accessible(source_);
  atk_object_set_parent(accessible, gtk_widget_get_accessible(window));
  // Named, then shown each time, so the same text twice appears twice. Never hidden in
  // between: Orca 48 drops an event of the type it had from the application under 0.1 s before.
  atk_object_set_name(accessible, text.c_str());
  atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

} // namespace vantoli::shell::gtk
