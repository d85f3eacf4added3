#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vantoli::shell {

// Event names the shell accepts: letters, digits and "-", "/", ":", "_".
inline bool valid_event_name(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Hands an event with its JSON payload text to every web view of the application.
class EventEmitter {
public:
  virtual ~EventEmitter() = default;
  virtual std::expected<void, std::string> emit(std::string_view event,
                                                std::string payload_json) = 0;
};

} // namespace vantoli::shell
