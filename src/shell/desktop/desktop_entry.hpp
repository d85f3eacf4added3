#pragma once

// Desktop Entry text for the start-at-login entry: quoting of the Exec line and reading back
// whether an entry is hidden. Pure functions, no GLib.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli::shell::desktop {

// One argument of an Exec line as the key file holds it: always double-quoted, with the
// characters the quoting rules reserve escaped, "%" doubled, and then escaped once more for
// the key file's string value (newline, tab and carriage return as \n, \t, \r). Refuses the
// other control characters, which a key file cannot hold.
std::expected<std::string, std::string> quote_exec_argument(std::string_view argument);

// A plain string value of a key file (TryExec's, for one): backslash, newline, tab and carriage
// return escaped, a leading space as \s. Refuses the other control characters.
std::expected<std::string, std::string> key_file_string(std::string_view value);

// The Exec value: the program followed by its arguments.
std::expected<std::string, std::string> exec_line(std::string_view program,
                                                  const std::vector<std::string>& arguments);

// The whole entry of an application started at login; TryExec names the same program, so
// the entry is skipped once the program is gone.
std::expected<std::string, std::string>
autostart_entry_text(std::string_view name, std::string_view program,
                     const std::vector<std::string>& arguments);

// Reads a Desktop Entry text: true when it has a [Desktop Entry] group whose Hidden key is
// not true. A text without that group is not an entry and reads false.
bool entry_enabled(std::string_view text);

} // namespace vantoli::shell::desktop
