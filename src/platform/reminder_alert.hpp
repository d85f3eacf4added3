#pragma once

// The desktop side of one due reminder: the tray's alert look, the reminder event to every
// window, and then the reminder window, a notification, or nothing more, by the preferences
// and the reminder's kind.

#include <optional>
#include <string_view>

#include "platform/reminder_window.hpp"
#include "platform/runtime.hpp"
#include "records/records.hpp"
#include "records/result.hpp"
#include "shell/api/desktop_facilities.hpp"

namespace vantoli {

inline constexpr std::string_view kTrayAlertTooltip = "Vantoli — un rappel est disponible";

// A copy of the icon with the amber alert badge at its top right. None when the pixels do not
// match the size.
std::optional<shell::Icon> draw_alert_badge(const shell::Icon& icon);

// The tray's alert icon: the application icon with its badge, or the generated alert icon
// when there is no usable application icon.
shell::Icon alert_icon(const std::optional<shell::Icon>& default_icon);

// The alert icon and tooltip on the tray; does nothing without a tray, ignores failures.
void show_tray_alert(PlatformDesktop& app);

// Whether the notification of this reminder offers the answer buttons.
bool offers_answer_buttons(const Notice& notice, const Preferences& preferences);

// Called by the reminder service thread with the store lock held. Nothing: accepted.
Status deliver_reminder(PlatformDesktop& app, const Notice& notice, const Preferences& preferences);

} // namespace vantoli
