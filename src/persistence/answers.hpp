#pragma once

// Messages of the answers given on a desktop notification.

#include <string_view>

namespace vantoli {

inline constexpr std::string_view kStaleReminder =
    "Ce rappel n'est plus d'actualité : ta réponse n'a pas été appliquée. Vantoli montre l'état "
    "actuel.";
inline constexpr std::string_view kUnknownAnswer =
    "Cette réponse n'est pas reconnue. Vantoli montre l'état actuel.";

} // namespace vantoli
