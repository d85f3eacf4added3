#pragma once

// Start-up marks for the start-up benchmark. Written only when the environment variable
// VANTOLI_STARTUP_TRACE names a file: one line per mark, "<CLOCK_MONOTONIC ns> <name>[ <detail>]",
// so the benchmark lays them on its own clock. Without it every call does nothing.

#include <cstdint>
#include <string_view>

namespace vantoli::shell {

bool tracing();
std::int64_t monotonic_ns();
// Any thread.
void trace_mark(std::string_view name, std::string_view detail = {});
void trace_mark_at(std::int64_t at, std::string_view name, std::string_view detail = {});

} // namespace vantoli::shell
