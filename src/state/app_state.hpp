#pragma once

// The one home of the Store while the process runs: every reader and writer takes its lock
// for the whole of its work. A holder that ends by an exception leaves the store in a state
// nobody can vouch for, so the lock is poisoned for the rest of the process and every later
// taker answers with its own restart text.

#include <expected>
#include <functional>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "persistence/store.hpp"

namespace vantoli {

// Texts of the takers of a poisoned lock.
inline constexpr std::string_view kRestartSetupText = "Le service local doit être redémarré.";
inline constexpr std::string_view kRestartChangeText =
    "Le service local doit être redémarré. Fermez puis relancez Vantoli.";
inline constexpr std::string_view kRestartSnapshotText =
    "Le service local doit être redémarré. Relancez Vantoli.";

enum class LockFailure {
  poisoned, // an earlier holder failed while holding the lock
  fault,    // this work ended by an exception; the lock is now poisoned
};

class AppState {
public:
  explicit AppState(Store store) : store_(std::move(store)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Runs `work(Store&)` with exclusive use of the store, waiting as long as needed for the
  // lock. No exception leaves: a throwing work poisons the lock and gives `fault`.
  template <class F>
  auto with_store(F&& work) -> std::expected<std::invoke_result_t<F&, Store&>, LockFailure> {
    using R = std::invoke_result_t<F&, Store&>;
    std::lock_guard<std::mutex> guard(mutex_);
    if (poisoned_) {
      return std::unexpected(LockFailure::poisoned);
    }
    try {
      if constexpr (std::is_void_v<R>) {
        work(store_);
        return {};
      } else {
        return work(store_);
      }
    } catch (...) {
      poisoned_ = true;
      return std::unexpected(LockFailure::fault);
    }
  }

  bool poisoned() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return poisoned_;
  }

private:
  mutable std::mutex mutex_;
  bool poisoned_ = false; // guarded by mutex_; never reset
  Store store_;
};

} // namespace vantoli
