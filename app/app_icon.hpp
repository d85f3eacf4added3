#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantoli::app {

// The application icon as PNG files, 32 x 32 first (the default window icon), then 256 x 256.
std::vector<std::span<const std::uint8_t>> app_icon_pngs();

} // namespace vantoli::app
