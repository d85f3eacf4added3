#pragma once

// The size a window opens at on the screen it has.

#include <optional>

namespace vantoli::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The inner size asked for where it fits, with the frame around it, in the monitor's work
// area; in each direction where it does not, the work area less the frame, but never below the
// minimum. Without a known work area, the size asked for.
Size opening_size(Size asked, Size minimum, std::optional<Size> work_area, Size frame = {});

} // namespace vantoli::shell
