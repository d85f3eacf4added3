#pragma once

// What a run keeps of the notifications it leaves on screen, so that the next run withdraws
// them: a notification id means something only to the server that gave it, on the bus it ran
// on, so the record names both. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli::shell::desktop {

struct NotificationRecord {
  // The session bus's GUID and the server's unique name on it.
  std::string bus;
  std::string server;
  std::vector<std::uint32_t> ids;
};

std::string format_notification_record(const NotificationRecord& record);

// Nullopt for anything but a whole record as written by format_notification_record.
std::optional<NotificationRecord> parse_notification_record(std::string_view text);

// The ids to withdraw now: those of the record when the same server still runs on the same
// bus (unique names are never given twice on one bus), else none.
std::vector<std::uint32_t> ids_to_withdraw(const NotificationRecord& record, std::string_view bus,
                                           std::string_view server);

} // namespace vantoli::shell::desktop
