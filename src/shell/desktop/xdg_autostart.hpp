#pragma once

// Start at login through an XDG autostart entry: <config dir>/autostart/<app id>.desktop.

#include <string>
#include <vector>

#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell::desktop {

struct AutostartConfig {
  // The user's configuration folder ($XDG_CONFIG_HOME or its default).
  std::string config_dir;
  std::string app_id;
  std::string app_name;
  // Absolute path of the program the entry starts.
  std::string program;
  std::vector<std::string> arguments;
};

class XdgAutostart final : public AutostartFacility {
public:
  explicit XdgAutostart(AutostartConfig config);

  std::expected<void, std::string> enable() override;
  std::expected<void, std::string> disable() override;
  std::expected<bool, std::string> is_enabled() override;

  std::string entry_path() const;

private:
  AutostartConfig config_;
};

// Absolute path of the running program, from /proc/self/exe.
std::expected<std::string, std::string> current_program_path();

} // namespace vantoli::shell::desktop
