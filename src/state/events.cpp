#include "state/events.hpp"

#include <utility>

namespace vantoli {

bool emit_event(shell::EventEmitter& events, std::string_view name, std::string payload_json) {
  if (!shell::valid_event_name(name)) {
    return false;
  }
  try {
    return events.emit(name, std::move(payload_json)).has_value();
  } catch (...) {
    // A window that cannot be reached is the emitter's failure to ignore or report, never a
    // fault of the caller.
    return false;
  }
}

} // namespace vantoli
