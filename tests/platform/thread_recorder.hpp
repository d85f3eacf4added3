#pragma once

// A thread starter that keeps the bodies instead of running them, so a test runs each thread's
// body itself, when it chooses.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.hpp"

namespace vantoli::testing {

struct StartedThread {
  std::string name;
  std::function<void()> body;
};

class ThreadRecorder {
public:
  ThreadStarter starter() {
    return [this](const char* name, std::function<void()> body) {
      if (refuse) {
        return false;
      }
      started.push_back({name, std::move(body)});
      return true;
    };
  }
  std::size_t count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& thread : started) {
      n += thread.name == name ? 1 : 0;
    }
    return n;
  }
  // Runs the last started thread of that name.
  void run_last(const std::string& name) {
    for (auto it = started.rbegin(); it != started.rend(); ++it) {
      if (it->name == name) {
        auto body = std::move(it->body);
        body();
        return;
      }
    }
    ADD_FAILURE() << "no thread " << name;
  }

  bool refuse = false;
  std::vector<StartedThread> started;
};

} // namespace vantoli::testing
