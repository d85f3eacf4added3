#pragma once

// The events the core sends to every window, and the one way they are emitted.

#include <string>
#include <string_view>

#include "ports/event_emitter.hpp"

namespace vantoli {

inline constexpr std::string_view kChangedEvent = "vantoli:changed";
inline constexpr std::string_view kReminderEvent = "vantoli:reminder";
inline constexpr std::string_view kQuickAddEvent = "vantoli:quick-add";
inline constexpr std::string_view kTrayUnavailableEvent = "vantoli:tray-unavailable";
inline constexpr std::string_view kNativeAnswerEvent = "vantoli:native-answer";
inline constexpr std::string_view kServiceErrorEvent = "vantoli:service-error";
inline constexpr std::string_view kPlatformErrorEvent = "vantoli:platform-error";

// Payload of the service error after a failed pass of the reminder service.
inline constexpr std::string_view kRemindersSuspendedText =
    "Les rappels sont suspendus. Quitte puis relance Vantoli. Tes tâches enregistrées sont "
    "conservées.";

inline constexpr std::string_view kNullPayload = "null";

// Emits to every window. Returns false when the name is refused or the shell could not
// deliver; most emitters ignore that, the reminder delivery does not. Never throws.
bool emit_event(shell::EventEmitter& events, std::string_view name, std::string payload_json);

} // namespace vantoli
