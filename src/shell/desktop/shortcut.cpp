/*
 * Parses accelerator strings into GTK accelerator syntax and binds them as global shortcuts
 * through keybinder on an X11 display. register_shortcut works on the main thread: it validates
 * the accelerator, starts keybinder once per process, resolves the key to an X keycode and grabs
 * it. Each success is kept as a Binding keyed by its GTK string. keybinder reports only presses,
 * so on_key starts a GLib timeout that polls the keyboard until the key is up and then reports the
 * release, while held suppresses key-repeat presses in between.
 */
#include "shell/desktop/shortcut.hpp"

#include <array>
#include <cctype>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <keybinder.h>

namespace vantoli::shell::desktop {

namespace {

std::unexpected<std::string> failure(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

// Lower-cases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// How often a held combination is looked at to see it come up.
constexpr guint release_poll_ms = 30;

} // namespace

std::expected<std::string, std::string> gtk_accelerator(std::string_view accelerator) {
  struct Modifier {
    std::string_view name;
    std::string_view gtk;
  };
  static constexpr std::array<Modifier, 7> modifiers{{
      {"commandorcontrol", "<Control>"},
      {"cmdorctrl", "<Control>"},
      {"control", "<Control>"},
      {"ctrl", "<Control>"},
      {"shift", "<Shift>"},
      {"alt", "<Alt>"},
      {"super", "<Super>"},
  }};
  std::string mods;
  std::string key;
  std::string_view rest = accelerator;
  // Each part before a '+' must be a known modifier, and the part after the last '+' is the key:
  // "Ctrl+Shift+F5" gives "<Control><Shift>F5", "Ctrl++" fails on the empty key, and "Ctrl" alone
  // is taken as the key and fails as unknown.
  while (true) {
    auto plus = rest.find('+');
    std::string token = lower(rest.substr(0, plus));
    bool last = plus == std::string_view::npos;
    if (token.empty()) {
      return failure("empty part in the shortcut");
    }
    if (!last) {
      // Several names map to one GTK modifier, so repeats are caught on the output:
      // "Ctrl+Control+a" fails as a repeated modifier.
      const Modifier* found = nullptr;
      for (const auto& m : modifiers) {
        if (m.name == token) {
          found = &m;
        }
      }
      if (found == nullptr) {
        return failure("unknown modifier in the shortcut: " + token);
      }
      if (mods.find(found->gtk) != std::string::npos) {
        return failure("repeated modifier in the shortcut");
      }
      mods += found->gtk;
      rest = rest.substr(plus + 1);
      continue;
    }
    // Letters stay lower-case, and space and tab keep their lower-case GTK names; Enter and Escape
    // take GTK's capitalised Return and Escape.
    if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) {
      key = token;
    } else if (token == "space" || token == "tab") {
      key = token;
    } else if (token == "enter" || token == "return") {
      key = "Return";
    } else if (token == "escape" || token == "esc") {
      key = "Escape";
    } else if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f' &&
               std::isdigit(static_cast<unsigned char>(token[1])) &&
               (token.size() == 2 || std::isdigit(static_cast<unsigned char>(token[2])))) {
      // The test above allows one or two digits after f, so stoi cannot fail. A leading zero and
      // values outside 1 to 24 are refused: "f05", "f0" and "f25" fail, while "f12" gives "F12".
      int n = std::stoi(token.substr(1));
      if (n < 1 || n > 24 || token[1] == '0') {
        return failure("unknown key in the shortcut: " + token);
      }
      key = "F" + token.substr(1);
    } else {
      return failure("unknown key in the shortcut: " + token);
    }
    break;
  }
  return mods + key;
}

// One grabbed combination. Its address is the user data for keybinder and for the poll timeout, so
// it stays in bindings_ for the object's lifetime.
struct KeybinderShortcut::Binding {
  std::string accelerator;
  std::string keystring;
  std::function<void(const std::string&, ShortcutState)> handler;
  // The X keycode of the key alone; the release check looks at this key, not at the modifiers.
  KeyCode keycode = 0;
  bool held = false;
  guint poll = 0;

  // Stops a running release poll, which would otherwise run on the freed Binding.
  ~Binding() {
    if (poll != 0) {
      g_source_remove(poll);
    }
  }

  static void on_key(const char*, void* data) {
    auto* binding = static_cast<Binding*>(data);
    // Key repeat presses again while the combination is held.
    if (binding->held) {
      return;
    }
    binding->held = true;
    // Polling starts before the handler runs, so a release is seen at the earliest one interval
    // after the press.
    binding->poll = g_timeout_add(release_poll_ms, &Binding::check_release, binding);
    binding->handler(binding->accelerator, ShortcutState::Pressed);
  }

  // The grab reports presses only; the release is seen on the keyboard's state.
  static gboolean check_release(gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    GdkDisplay* display = gdk_display_get_default();
    bool down = false;
    // Without an X11 display or a keycode, the key reads as up, so the release is reported at the
    // next poll.
    if (display != nullptr && GDK_IS_X11_DISPLAY(display) && binding->keycode != 0) {
      char keys[32] = {};
      XQueryKeymap(GDK_DISPLAY_XDISPLAY(display), keys);
      // XQueryKeymap fills 32 bytes, with one bit per keycode starting at the low bit: keycode 65
      // is bit 1 of byte 8.
      down = (keys[binding->keycode / 8] & (1 << (binding->keycode % 8))) != 0;
    }
    if (down) {
      return G_SOURCE_CONTINUE;
    }
    binding->held = false;
    binding->poll = 0;
    binding->handler(binding->accelerator, ShortcutState::Released);
    return G_SOURCE_REMOVE;
  }
};

KeybinderShortcut::KeybinderShortcut(MainThread& main) : main_(main) {}

// Releases each grab by the GTK string it was bound with; the map then destroys the Bindings after
// this body, which stops any running poll.
KeybinderShortcut::~KeybinderShortcut() {
  for (auto& [keystring, binding] : bindings_) {
    keybinder_unbind(keystring.c_str(), &Binding::on_key);
  }
}

std::expected<void, std::string> KeybinderShortcut::register_shortcut(
    const std::string& accelerator,
    std::function<void(const std::string&, ShortcutState)> handler) {
  if (!main_.is_current()) {
    return failure("shortcuts are registered on the main thread");
  }
  auto keystring = gtk_accelerator(accelerator);
  if (!keystring) {
    return std::unexpected<std::string>(keystring.error());
  }
  // Duplicates are found by the normalised string, so "Ctrl+A" and "Control+a" count as the same
  // shortcut.
  if (bindings_.count(*keystring) != 0) {
    return failure("the shortcut is registered already");
  }
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    return failure("global shortcuts need an X11 display");
  }
  // keybinder_init and the log filter run once per process, on the first registration that gets
  // this far, and are shared by all instances.
  static bool initialised = false;
  if (!initialised) {
    keybinder_init();
    // Keybinder writes a warning of its own for every grab it cannot take, at a bind and again
    // at each keymap change, when it grabs anew; the bind's failure reaches the caller as a
    // value, and a later one changes nothing the program can act on.
    g_log_set_handler(
        nullptr, G_LOG_LEVEL_WARNING,
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
          std::string_view text = message != nullptr ? message : "";
          // Only warnings of exactly this shape are dropped; every other warning goes to GLib's
          // default handler.
          if (text.starts_with("Binding '") && text.ends_with("' failed!")) {
            return;
          }
          g_log_default_handler(domain, level, message, data);
        },
        nullptr);
    initialised = true;
  }
  guint keyval = 0;
  GdkModifierType mods{};
  // GTK parses the string again to give the keysym; a keyval of 0 means GTK does not know the key
  // name.
  gtk_accelerator_parse(keystring->c_str(), &keyval, &mods);
  if (keyval == 0) {
    return failure("the shortcut's key is unknown here");
  }
  auto binding = std::make_unique<Binding>();
  binding->accelerator = accelerator;
  binding->keystring = *keystring;
  binding->handler = std::move(handler);
  // Looked up in the display's current keyboard mapping; a keysym with no key on it gives 0.
  binding->keycode = XKeysymToKeycode(GDK_DISPLAY_XDISPLAY(display), keyval);
  if (binding->keycode == 0) {
    return failure("the shortcut's key is not on this keyboard");
  }
  // Keybinder reports a taken combination as a failed bind.
  if (!keybinder_bind(keystring->c_str(), &Binding::on_key, binding.get())) {
    return failure("the shortcut is taken by another program");
  }
  // Stored only after a successful bind; on each earlier failure the Binding is freed and no grab
  // was taken.
  bindings_.emplace(*keystring, std::move(binding));
  return {};
}

} // namespace vantoli::shell::desktop
