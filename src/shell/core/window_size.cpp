/*
 * Shrinks each side of the asked size on its own to fit the work area less the frame, never below
 * the minimum.
 */
#include "shell/core/window_size.hpp"

#include <algorithm>

namespace vantoli::shell {

namespace {

int fit(int asked, int minimum, int area, int frame) {
  if (asked + frame <= area) {
    return asked;
  }
  // Example: asked 1200, frame 40 and area 1000 give 960, or 1024 when that is the minimum.
  return std::max(minimum, area - frame);
}

} // namespace

Size opening_size(Size asked, Size minimum, std::optional<Size> work_area, Size frame) {
  if (!work_area || work_area->width <= 0 || work_area->height <= 0) {
    return asked;
  }
  return {fit(asked.width, minimum.width, work_area->width, frame.width),
          fit(asked.height, minimum.height, work_area->height, frame.height)};
}

} // namespace vantoli::shell
