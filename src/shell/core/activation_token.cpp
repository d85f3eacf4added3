/*
 * Holds at most one pending activation token behind a mutex: offering overwrites any unspent
 * token, and taking empties the slot, so each token is handed out once.
 */
#include "shell/core/activation_token.hpp"

#include <mutex>
#include <utility>

namespace vantoli::shell {

namespace {
std::mutex token_mutex;
std::optional<std::string> pending_token; // guarded by token_mutex
} // namespace

void offer_activation_token(std::string token) {
  if (token.empty()) {
    return;
  }
  std::lock_guard lock(token_mutex);
  pending_token = std::move(token);
}

std::optional<std::string> take_activation_token() {
  std::lock_guard lock(token_mutex);
  return std::exchange(pending_token, std::nullopt);
}

} // namespace vantoli::shell
