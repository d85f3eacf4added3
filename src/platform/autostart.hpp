#pragma once

// Switching start at login on and off, checked by reading the entry back.

#include <string_view>

#include "platform/runtime.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kAutostartRefusedText =
    "Le démarrage automatique n’a pas pu être modifié. Réessaie depuis les paramètres.";
inline constexpr std::string_view kAutostartUnreadableText =
    "Impossible de vérifier le démarrage automatique. Consulte les réglages de session du "
    "système.";
inline constexpr std::string_view kAutostartNotConfirmedText =
    "Le système n’a pas confirmé le changement du démarrage automatique.";

// The new status, or one of the three texts above. Nothing is undone when the check fails.
Result<PlatformStatus> apply_autostart(PlatformDesktop& app, bool enabled);

} // namespace vantoli
