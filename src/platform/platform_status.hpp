#pragma once

// What the settings show about the desktop features of this machine, and the answer to the
// interface's request for notifications.

#include <string>
#include <string_view>

#include "platform/runtime.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

namespace vantoli {

inline constexpr std::string_view kDoNotDisturbText =
    "unsupported: détection non disponible ; utilise le mode calme ou hyperfocus";
inline constexpr std::string_view kFullscreenText =
    "unsupported: détection non disponible ; utilise hyperfocus pendant une présentation";
inline constexpr std::string_view kNotificationsFailingText =
    "Les notifications système sont indisponibles. Les rappels restent visibles dans Vantoli.";
inline constexpr std::string_view kNotificationsExplainedText =
    "Les notifications natives sont configurées pour Vantoli. Sous Windows, installe "
    "l’application puis ouvre-la depuis le menu Démarrer. Sous Windows, le premier rappel est "
    "une notification simple ; à partir du deuxième, elle propose Toujours dessus (20 minutes), "
    "Pause et Terminée ; son bouton Fermer (la croix) la ferme et ferme aussi le rappel dans "
    "Vantoli ; elle reste affichée jusqu’à ta réponse si l’option est cochée, et disparaît "
    "après une action sur ta tâche dans Vantoli. Sous macOS et Linux, les notifications restent "
    "simples. Le son reste contrôlé par le système ; le mode calme utilise seulement "
    "l’indicateur et les rappels internes.";
inline constexpr std::string_view kNotificationRequestText =
    "partial: demande transmise ; vérifie aussi les notifications de Vantoli dans les réglages "
    "du système";

// Never fails: an entry whose state cannot be read counts as disabled.
PlatformStatus read_platform_status(PlatformDesktop& app);

std::string notification_status_text(const PlatformRuntime& runtime, bool last_failed);

// The development-build text as a failure in a development build.
Result<std::string> notification_request_reply(PlatformDesktop& app);

} // namespace vantoli
