#include "shell/gtk/announcer.hpp"

#include <cstdlib>
#include <string_view>

namespace vantoli::shell::gtk {

namespace {

AtkRole announce_role() {
  const char* asked = std::getenv("VANTOLI_ANNOUNCE_ROLE");
  std::string_view role = asked != nullptr ? asked : "";
  if (role == "notification") {
    return ATK_ROLE_NOTIFICATION;
  }
  if (role == "alert") {
    return ATK_ROLE_ALERT;
  }
  if (role == "status") {
    return ATK_ROLE_STATUSBAR;
  }
  return ATK_ROLE_INFO_BAR;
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
  if (source_ == nullptr) {
    // A label never placed in a container: nothing is drawn, its accessible only speaks.
    source_ = GTK_WIDGET(g_object_ref_sink(gtk_label_new(nullptr)));
    gtk_widget_show(source_);
    AtkObject* accessible = gtk_widget_get_accessible(source_);
    atk_object_set_role(accessible, announce_role());
  }
  AtkObject* accessible = gtk_widget_get_accessible(source_);
  atk_object_set_parent(accessible, gtk_widget_get_accessible(window));
  // Hidden, named, shown: the same text twice appears twice.
  atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, FALSE);
  atk_object_set_name(accessible, text.c_str());
  atk_object_notify_state_change(accessible, ATK_STATE_SHOWING, TRUE);
}

} // namespace vantoli::shell::gtk
