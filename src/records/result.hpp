#pragma once

#include <expected>
#include <string>

namespace vantoli {

// Every operation answers its value or one message (a French sentence for the user, or a
// reader text); no exception crosses a module boundary.
template <class T> using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

} // namespace vantoli
