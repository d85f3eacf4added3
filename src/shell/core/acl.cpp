/*
 * Decides which shell commands a window may call: a shell command is recognised by its name prefix
 * alone, and a capability grants one only through a single permission that names both the command
 * and the window.
 */
#include "shell/core/acl.hpp"

#include <algorithm>

namespace vantoli::shell {

bool is_shell_command(std::string_view name) {
  return name.starts_with("plugin:");
}

bool permitted(const Capability& capability, std::string_view command, std::string_view window) {
  return std::any_of(capability.permissions.begin(), capability.permissions.end(),
                     [&](const Permission& permission) {
                       // Command and window must match within the same permission; a window listed
                       // only under another command does not count.
                       return permission.command == command &&
                              std::find(permission.windows.begin(), permission.windows.end(),
                                        window) != permission.windows.end();
                     });
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found_message(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

} // namespace vantoli::shell
