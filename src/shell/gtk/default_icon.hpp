#pragma once

// The application icon every window shows.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/api/desktop_facilities.hpp"

namespace vantoli::shell::gtk {

// Makes the PNG files the default icons of every window; returns the first one as pixels, or
// none when it cannot be decoded. Files that do not decode are skipped.
std::optional<Icon> set_default_icons(const std::vector<std::span<const std::uint8_t>>& pngs);

} // namespace vantoli::shell::gtk
