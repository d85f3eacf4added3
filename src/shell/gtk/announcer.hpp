#pragma once

// Has the screen reader say a text for a window, through an accessible object of the window's
// own: the web view's live regions reach no reader here (WebKitGTK sends nothing a reader
// speaks from them). Where ATK has announcements the window makes one; elsewhere an info bar
// of the application appears, which a reader presents as it does.

#include <string>

#include <gtk/gtk.h>

namespace vantoli::shell::gtk {

class Announcer {
public:
  Announcer() = default;
  Announcer(const Announcer&) = delete;
  Announcer& operator=(const Announcer&) = delete;
  ~Announcer();

  // Main thread. The object hangs below the window's accessible, outside its children, so
  // that it is never read as part of the window.
  void say(GtkWidget* window, const std::string& text);

private:
  GtkWidget* source_ = nullptr;
};

} // namespace vantoli::shell::gtk
