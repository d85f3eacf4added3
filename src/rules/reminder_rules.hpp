#pragma once

// Texts of the reminders, quiet hours, when reminders are held back and the local day key,
// shared by the store, the reminder engine and the desktop side. Only the local time zone is
// read (TZ is honoured).

#include <string>
#include <string_view>

#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kInvalidSystemTime =
    "L'heure système n'est pas valide. Vérifiez la date de l'ordinateur.";

// The sentence of a reminder of this kind; the title is not used under privacy mode.
std::string reminder_message(std::string_view kind, std::string_view title, bool privacy_mode);

// Whether the instant falls in the quiet hours; an instant without local time is quiet.
bool in_quiet_hours(Millis now, const Preferences& preferences);

// Calm mode is on by its own switch or by the calm theme.
bool calm_mode_on(const Preferences& preferences);

// A hyperfocus pause runs until its end instant, which is no longer in it.
bool in_hyperfocus(Millis now, const Preferences& preferences);

// No reminder may be shown now: onboarding is not done, reminders are off, or the instant
// falls in the quiet hours or in a hyperfocus pause.
bool reminders_held(Millis now, const Preferences& preferences);

// The local calendar date, "%Y-%m-%d".
Result<std::string> local_day_key(Millis now);

} // namespace vantoli
