#pragma once

// Messages of the version check that guards every operation naming a task and the version
// its caller saw.

#include <string_view>

namespace vantoli {

inline constexpr std::string_view kTaskGone = "Cette tâche n'existe plus. Actualisez la liste.";
inline constexpr std::string_view kTaskChanged =
    "Cette tâche a changé. Actualisez la liste avant de réessayer.";

} // namespace vantoli
