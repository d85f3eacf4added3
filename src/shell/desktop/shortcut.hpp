#pragma once

// The global shortcut through keybinder (a passive key grab on the X root window).

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/api/desktop_facilities.hpp"
#include "shell/core/main_thread.hpp"

namespace vantoli::shell::desktop {

// "CommandOrControl+Shift+Space" -> "<Control><Shift>space". Modifiers: CommandOrControl,
// CmdOrCtrl, Control, Ctrl, Shift, Alt, Super; keys: a letter, a digit, F1 to F24, Space, Tab,
// Enter, Escape. Each modifier at most once, exactly one key, last.
std::expected<std::string, std::string> gtk_accelerator(std::string_view accelerator);

class KeybinderShortcut final : public ShortcutFacility {
public:
  // Tasks for the main thread go through `main`, which outlives this.
  explicit KeybinderShortcut(MainThread& main);
  ~KeybinderShortcut() override;

  KeybinderShortcut(const KeybinderShortcut&) = delete;
  KeybinderShortcut& operator=(const KeybinderShortcut&) = delete;

  std::expected<void, std::string>
  register_shortcut(const std::string& accelerator,
                    std::function<void(const std::string&, ShortcutState)> handler) override;

  struct Binding;

private:
  MainThread& main_;
  std::map<std::string, std::unique_ptr<Binding>> bindings_;
};

} // namespace vantoli::shell::desktop
