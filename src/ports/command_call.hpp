#pragma once

// The seam between the shell's script bridge and the command dispatcher: no GTK here, so
// the command layer builds and is tested without a desktop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoli::shell {

using Bytes = std::vector<std::uint8_t>;

// Takes exactly one answer for one call; any later answer is dropped, so a caller can never
// be answered twice.
class Responder {
public:
  virtual ~Responder() = default;

  // Success with a JSON text (a snapshot, a status, a JSON string or null).
  bool resolve(std::string json_text) {
    if (answered_.exchange(true)) {
      return false;
    }
    deliver(true, std::move(json_text));
    return true;
  }

  // Rejection with a JSON value, always a JSON string holding one message.
  bool reject(std::string json_value) {
    if (answered_.exchange(true)) {
      return false;
    }
    deliver(false, std::move(json_value));
    return true;
  }

  bool answered() const { return answered_.load(); }

protected:
  virtual void deliver(bool ok, std::string json) = 0;

private:
  std::atomic<bool> answered_{false};
};

struct CommandCall {
  std::string name;
  // Normally a JSON object of camelCase keys; the bridge may carry raw bytes instead.
  std::variant<nlohmann::json, Bytes> arguments;
  // Label of the calling window.
  std::string window;
  std::shared_ptr<Responder> responder;
};

// Returns false when the name is not a command of the application; the shell then rejects
// the call with "Command {name} not found".
using CommandHandler = std::function<bool(CommandCall)>;

} // namespace vantoli::shell
