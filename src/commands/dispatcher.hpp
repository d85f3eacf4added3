#pragma once

// The interface's only way into the core: fifteen named commands, each call answered exactly
// once with a JSON value or a rejection holding one message.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ports/command_call.hpp"
#include "records/records.hpp"
#include "records/result.hpp"
#include "state/app.hpp"

namespace vantoli {

// Answer of a call whose work ended by an exception outside the store lock.
inline constexpr std::string_view kUnexpectedFaultText =
    "Une erreur inattendue est survenue. Réessayez.";

// Which workers run a task: those that may wait for the store lock, or those kept for work
// that never takes it, so that such work is never stuck behind queued store work.
enum class Lane { store, lock_free };

// The worker threads of the asynchronous commands; one serves all of them. Tasks still
// waiting when it is destroyed are dropped, and their calls answered with a rejection.
// The store lock admits one holder at a time, so by default one worker does the store work:
// more would only wait on the lock and carry the store's pages from one processor to another
// between calls, which cost more than writing the answer.
class CommandRuntime {
public:
  explicit CommandRuntime(std::size_t store_threads = 1, std::size_t lock_free_threads = 2);
  ~CommandRuntime();
  CommandRuntime(const CommandRuntime&) = delete;
  CommandRuntime& operator=(const CommandRuntime&) = delete;

  // Starts the task on a worker of the lane and returns at once.
  void spawn(Lane lane, std::function<void()> task);
  // Waits until every task spawned so far has finished; no task may be spawned afterwards.
  void join();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct CommandContext {
  AppHandle& app;
  CommandRuntime& runtime;
};

enum class CommandKind { synchronous, asynchronous };

// A body reads its arguments and answers through the call's responder.
using CommandBody = void (*)(AppHandle& app, shell::CommandCall& call);

struct CommandEntry {
  std::string_view name;
  CommandKind kind;
  CommandBody body;
  bool takes_store_lock = false;
};

// The ten store commands first, then the five desktop commands.
const std::array<CommandEntry, 15>& command_table();

// Exact, byte-for-byte lookup; nullptr for a name that is not a command.
const CommandEntry* find_command(std::string_view name);

// true when the name is a command: the call is answered now (synchronous) or later by a
// worker (asynchronous). false otherwise; the shell then answers "Command {name} not found".
bool dispatch_command(CommandContext& context, shell::CommandCall call);

// The shell's handler for application commands.
bool invoke_handler(CommandContext& context, shell::CommandCall call);
shell::CommandHandler make_invoke_handler(CommandContext& context);

// Success with the record's JSON text, or rejection with the message as a JSON string.
void respond_snapshot(shell::Responder& responder, const Result<Snapshot>& snapshot);
void respond_platform_status(shell::Responder& responder, const Result<PlatformStatus>& status);

} // namespace vantoli
