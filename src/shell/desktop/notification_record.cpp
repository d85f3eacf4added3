/*
 * Writes and reads the line-based record of notifications a run leaves on screen, and picks which
 * of its ids still apply. Each line is a key, one space and a value, ended by a newline: the bus
 * line first, the server line second, then the ids.
 */
#include "shell/desktop/notification_record.hpp"

#include <charconv>

namespace vantoli::shell::desktop {

namespace {

// Bus GUIDs are hex digits; unique names ':' then digits and dots.
bool plain_word(std::string_view text) {
  if (text.empty() || text.size() > 255) {
    return false;
  }
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':' ||
          c == '.' || c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

} // namespace

std::string format_notification_record(const NotificationRecord& record) {
  // A record with bus abc, server :1.5 and ids 3 and 7 becomes four lines: bus abc, server :1.5,
  // id 3, id 7.
  std::string text = "bus " + record.bus + "\nserver " + record.server + "\n";
  for (auto id : record.ids) {
    text += "id " + std::to_string(id) + "\n";
  }
  return text;
}

std::optional<NotificationRecord> parse_notification_record(std::string_view text) {
  NotificationRecord record;
  int line_number = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    // A last line without its newline is taken as a cut-off write, so the whole text is refused.
    if (end == std::string_view::npos) {
      return std::nullopt;
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    auto space = line.find(' ');
    if (space == std::string_view::npos) {
      return std::nullopt;
    }
    std::string_view key = line.substr(0, space);
    std::string_view value = line.substr(space + 1);
    if (line_number == 0 && key == "bus" && plain_word(value)) {
      record.bus = value;
    } else if (line_number == 1 && key == "server" && plain_word(value)) {
      record.server = value;
    } else if (line_number >= 2 && key == "id") {
      std::uint32_t id = 0;
      auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), id);
      // Servers number from 1; 0 is "no notification" in the protocol.
      if (error != std::errc() || ptr != value.data() + value.size() || id == 0 ||
          value.front() == '0' || record.ids.size() >= 64) {
        // Trailing text, a leading zero such as 07, or a 65th id refuses the whole record.
        return std::nullopt;
      }
      record.ids.push_back(id);
    } else {
      return std::nullopt;
    }
    ++line_number;
  }
  // The bus and server lines must both be there; a record with no id lines still parses.
  if (line_number < 2) {
    return std::nullopt;
  }
  return record;
}

std::vector<std::uint32_t> ids_to_withdraw(const NotificationRecord& record, std::string_view bus,
                                           std::string_view server) {
  if (bus.empty() || server.empty() || record.bus != bus || record.server != server) {
    return {};
  }
  return record.ids;
}

} // namespace vantoli::shell::desktop
