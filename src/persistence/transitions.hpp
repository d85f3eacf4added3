#pragma once

// Messages of the status moves of a task.

#include <string_view>

namespace vantoli {

inline constexpr std::string_view kActionMismatch =
    "Cette action ne correspond plus à l'état de la tâche. Actualisez la liste.";
inline constexpr std::string_view kAnotherTaskInProgress =
    "Une tâche est déjà en cours. Confirmez sa mise en pause pour démarrer celle-ci.";
inline constexpr std::string_view kConfirmReopen =
    "Confirmez la réouverture de cette tâche terminée.";

} // namespace vantoli
