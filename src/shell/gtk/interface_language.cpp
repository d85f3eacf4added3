#include "shell/gtk/interface_language.hpp"

namespace vantoli::shell::gtk {

void use_interface_language(WebKitWebContext* context) {
  // WebKit takes its formats from ICU for these languages, so no French C library locale
  // needs to exist on the machine. Its built-in messages go through gettext and the process
  // locale instead, which is why the interface writes its field messages itself.
  const gchar* languages[] = {"fr-FR", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
}

} // namespace vantoli::shell::gtk
