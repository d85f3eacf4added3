/*
 * Builds the text of a start-at-login Desktop Entry and reads one back. quote_exec_argument and
 * key_file_string escape single values. exec_line joins an absolute program path and its arguments
 * into the Exec value, leaving simple arguments bare. autostart_entry_text wraps that value with
 * Name and TryExec into a whole [Desktop Entry] group. entry_enabled scans a text line by line for
 * the first such group and its Hidden key.
 */
#include "shell/desktop/desktop_entry.hpp"

namespace vantoli::shell::desktop {

namespace {

// Strips spaces and tabs from both ends and a carriage return from the end, so CRLF lines compare
// like LF ones.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

} // namespace

std::expected<std::string, std::string> quote_exec_argument(std::string_view argument) {
  // Two levels: the Exec quoting puts a backslash before ", `, $ and \, then the key file's
  // string escape doubles every backslash and spells out newline, tab and carriage return.
  std::string quoted = "\"";
  for (char c : argument) {
    auto u = static_cast<unsigned char>(c);
    switch (c) {
    case '"':
    case '`':
    case '$':
      // Example: a$b becomes "a\\$b". The key file reader turns that into \$, which Exec unquoting
      // turns back into $.
      quoted += "\\\\";
      quoted += c;
      continue;
    case '\\':
      // One backslash becomes four: two for Exec, and each of those doubled for the key file.
      quoted += "\\\\\\\\";
      continue;
    case '%':
      quoted += "%%";
      continue;
    case '\n':
      quoted += "\\n";
      continue;
    case '\t':
      quoted += "\\t";
      continue;
    case '\r':
      quoted += "\\r";
      continue;
    default:
      break;
    }
    // Bytes from 0x80 up pass through unchanged, so UTF-8 text is kept.
    if (u < 0x20 || u == 0x7f) {
      // The key file has no way to write the others.
      return std::unexpected<std::string>("control character in an Exec argument");
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::expected<std::string, std::string> key_file_string(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
    case '\\':
      escaped += "\\\\";
      continue;
    case '\n':
      escaped += "\\n";
      continue;
    case '\t':
      escaped += "\\t";
      continue;
    case '\r':
      escaped += "\\r";
      continue;
    default:
      break;
    }
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      return std::unexpected<std::string>("control character in a key file value");
    }
    escaped += c;
  }
  // Leading white space would be dropped by the reader.
  if (!escaped.empty() && escaped.front() == ' ') {
    // Only the first space is escaped, because the spaces after it are no longer leading: "  a"
    // becomes "\s a".
    escaped.replace(0, 1, "\\s");
  }
  return escaped;
}

std::expected<std::string, std::string> exec_line(std::string_view program,
                                                  const std::vector<std::string>& arguments) {
  if (program.empty() || program.front() != '/') {
    return std::unexpected<std::string>("the program path is not absolute");
  }
  // The program is always quoted; only arguments may be left bare.
  auto line = quote_exec_argument(program);
  if (!line) {
    return line;
  }
  for (const auto& argument : arguments) {
    auto quoted = quote_exec_argument(argument);
    if (!quoted) {
      return quoted;
    }
    *line += ' ';
    // A plain argument needs no quotes; the quoted form is kept for anything else.
    bool plain = !argument.empty();
    // Example: program /usr/bin/x with --hidden and "a b" gives "/usr/bin/x" --hidden "a b". An
    // empty argument is written as "".
    for (char c : argument) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == '/' || c == '=' || c == ',';
      plain = plain && ok;
    }
    *line += plain ? argument : *quoted;
  }
  return line;
}

std::expected<std::string, std::string>
autostart_entry_text(std::string_view name, std::string_view program,
                     const std::vector<std::string>& arguments) {
  // Only bytes below 0x20 are refused here, and the name is inserted as it is.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return std::unexpected<std::string>("control character in the entry name");
    }
  }
  auto exec = exec_line(program, arguments);
  if (!exec) {
    return exec;
  }
  // Once the program is gone (the package removed), the desktop skips the entry.
  auto try_exec = key_file_string(program);
  if (!try_exec) {
    return try_exec;
  }
  std::string text = "[Desktop Entry]\nType=Application\nName=";
  text += name;
  text += "\nTryExec=";
  text += *try_exec;
  text += "\nExec=";
  text += *exec;
  text += "\nTerminal=false\n";
  return text;
}

bool entry_enabled(std::string_view text) {
  bool in_entry = false;
  bool seen_entry = false;
  bool hidden = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    line = trim(line);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      // Any other header ends the group, so keys in later groups are ignored.
      in_entry = line == "[Desktop Entry]";
      // A repeated group is not read again.
      if (in_entry && seen_entry) {
        in_entry = false;
      }
      seen_entry = seen_entry || in_entry;
      continue;
    }
    if (!in_entry) {
      continue;
    }
    auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      continue;
    }
    // Only the bare key matches, so a localised Hidden[xx] is ignored. When Hidden repeats, the
    // last value counts, and any value other than true counts as not hidden.
    if (trim(line.substr(0, eq)) == "Hidden") {
      hidden = trim(line.substr(eq + 1)) == "true";
    }
  }
  return seen_entry && !hidden;
}

} // namespace vantoli::shell::desktop
