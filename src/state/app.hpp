#pragma once

// The application handle as the core sees it: the managed state, the desktop side, the
// shell's event facility and the wall clock. One per process; tests build theirs from fakes.

#include <functional>

#include "ports/event_emitter.hpp"
#include "records/records.hpp"
#include "state/app_state.hpp"
#include "state/desktop.hpp"

namespace vantoli {

// Current UTC time in milliseconds since 1970-01-01, sub-millisecond part dropped.
Millis system_now_ms();

struct AppHandle {
  AppState& state;
  Desktop& desktop;
  shell::EventEmitter& events;
  std::function<Millis()> now = system_now_ms;
};

} // namespace vantoli
