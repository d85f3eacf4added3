/*
 * Appends one timestamped line per mark to the file named by VANTOLI_STARTUP_TRACE, which is
 * opened once, on first use. When the variable is unset or empty, or the open fails, tracing() is
 * false and marks do nothing.
 */
#include "shell/core/startup_trace.hpp"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vantoli::shell {

namespace {

int trace_fd() {
  static const int fd = [] {
    const char* path = std::getenv("VANTOLI_STARTUP_TRACE");
    if (path == nullptr || *path == '\0') {
      return -1;
    }
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

} // namespace

bool tracing() {
  return trace_fd() >= 0;
}

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void trace_mark_at(std::int64_t at, std::string_view name, std::string_view detail) {
  if (!tracing()) {
    return;
  }
  std::string line = std::to_string(at);
  line += ' ';
  line += name;
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  // One write per line: lines from several threads never mix.
  [[maybe_unused]] auto written = write(trace_fd(), line.data(), line.size());
}

void trace_mark(std::string_view name, std::string_view detail) {
  if (tracing()) {
    // The clock is read only once tracing is known to be on.
    trace_mark_at(monotonic_ns(), name, detail);
  }
}

} // namespace vantoli::shell
