/*
 * Exercises the command dispatcher on top of AppFixture's real store and faked desktop, events and
 * clock. Each test builds a CommandCall carrying a RecordingResponder and passes it to
 * dispatch_command. It then checks three things: the returned flag, which says whether the name
 * matched a command; the single answer, made of an ok flag and JSON text; and the order of
 * operations written to the shared call log. Synchronous commands answer on the calling thread
 * before dispatch returns, so tests read them with now(). The others run on the CommandRuntime's
 * workers and are read with wait(). Store commands pass through AppState's lock, and a fault under
 * it poisons later store commands while desktop commands keep working.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands/arguments.hpp"
#include "commands/dispatcher.hpp"
#include "state/change.hpp"
#include "support/app_fixture.hpp"

namespace vantoli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;

// The context is built from the fixture's app and this runtime. It must be declared after runtime
// because members are initialised in declaration order.
class DispatcherTest : public AppFixture {
protected:
  // Keeps the dispatch flag together with the responder so a test can check acceptance at once and
  // read the answer later.
  struct Sent {
    bool dispatched;
    std::shared_ptr<RecordingResponder> responder;
  };

  // Every call comes from the "main" window. The responder writes into the fixture's log, so its
  // "resolve" or "reject" entries interleave with the desktop and event operations. The variant
  // lets tests send a bytes payload instead of JSON.
  Sent send(std::string name, std::variant<json, shell::Bytes> arguments = json::object()) {
    auto responder = std::make_shared<RecordingResponder>(&log);
    shell::CommandCall call{std::move(name), std::move(arguments), "main", responder};
    bool dispatched = dispatch_command(context, std::move(call));
    return {dispatched, responder};
  }

  // Sends and waits for the answer.
  RecordingResponder::Answer call(std::string name, json arguments = json::object()) {
    auto sent = send(std::move(name), std::move(arguments));
    EXPECT_TRUE(sent.dispatched);
    auto answer = sent.responder->wait();
    EXPECT_TRUE(answer.has_value());
    // When nothing arrived, the EXPECT above has already failed, and this fallback hands the test
    // a failed answer instead of throwing.
    return answer.value_or(RecordingResponder::Answer{false, "no answer"});
  }

  json snapshot_now() {
    auto answer = call("get_snapshot");
    EXPECT_TRUE(answer.ok) << answer.json;
    return json::parse(answer.json);
  }

  json create(const std::string& title) {
    auto answer = call("create_task",
                       {{"input", {{"title", title}, {"note", ""}, {"subtasks", json::array()}}}});
    EXPECT_TRUE(answer.ok) << answer.json;
    return json::parse(answer.json);
  }

  // Two workers, so the lock-free test can queue six store commands, more than the runtime has
  // workers.
  CommandRuntime runtime{2};
  CommandContext context{*app, runtime};
};

// Matching is exact: a trailing or leading space, a different case, a suffix, a prefix or an empty
// name is refused with false, and the responder receives nothing at all.
TEST_F(DispatcherTest, OnlyTheFifteenExactNamesAreCommands) {
  for (const char* name : {"quit_app ", "Quit_app", "get_snapshots", "quit", "", " quit_app",
                           "request_notifications_", "plugin:event|listen", "GET_SNAPSHOT"}) {
    auto sent = send(name);
    EXPECT_FALSE(sent.dispatched) << '"' << name << '"';
    EXPECT_FALSE(sent.responder->now().has_value());
  }
  // find_command must return the address of the table entry itself, not a copy, and exactly four
  // of the fifteen entries run synchronously.
  EXPECT_EQ(command_table().size(), 15u);
  for (const auto& entry : command_table()) {
    EXPECT_EQ(find_command(entry.name), &entry);
  }
  int synchronous = 0;
  for (const auto& entry : command_table()) {
    synchronous += entry.kind == CommandKind::synchronous ? 1 : 0;
  }
  EXPECT_EQ(synchronous, 4);
}

TEST_F(DispatcherTest, SynchronousCommandsAnswerOnTheCallingThreadBeforeReturning) {
  // A non-ASCII data folder checks that the status JSON carries such text through unchanged.
  desktop.status.data_dir = "/home/léa/.local/share/org.vantoli.Vantoli";
  desktop.status.notifications = "Notifications actives";
  struct Case {
    std::string name;
    json arguments;
    bool ok;
    std::string answer;
    std::string operation;
  };
  PlatformStatus status = desktop.status;
  // set_autostart is given back the same status, so its answer must equal the platform_status
  // answer byte for byte.
  desktop.autostart_result = status;
  desktop.notification_reply = std::string("Autorisé « ici »");
  const std::string status_json = platform_status_json(status);
  const std::vector<Case> cases{
      {"platform_status", {{"ignored", 1}}, true, status_json, "read_platform_status"},
      {"set_autostart", {{"enabled", true}}, true, status_json, "apply_autostart true"},
      {"request_notifications", json::object(), true, "\"Autorisé « ici »\"",
       "notification_request_reply"},
      {"quit_app", json::object(), true, "null", "clear_toasts"},
  };
  for (const auto& c : cases) {
    // Clearing the log per case makes front() the first operation of this case alone.
    log.clear();
    auto sent = send(c.name, c.arguments);
    ASSERT_TRUE(sent.dispatched);
    auto answer = sent.responder->now();
    ASSERT_TRUE(answer.has_value()) << c.name << " answered after returning";
    EXPECT_EQ(answer->ok, c.ok) << c.name;
    EXPECT_EQ(answer->json, c.answer) << c.name;
    EXPECT_EQ(log.entries().front(), c.operation);
    // The fake records which thread ran the operation; equality with the test thread shows the
    // work did not go to a worker.
    EXPECT_EQ(desktop.last_thread, std::this_thread::get_id()) << c.name;
  }
}

TEST_F(DispatcherTest, QuitClearsNotificationsThenExitsWithZero) {
  auto sent = send("quit_app");
  // The answer is resolved only after the toasts are cleared and exit is requested with code 0.
  EXPECT_THAT(log.entries(), ElementsAre("clear_toasts", "exit_app 0", "resolve"));
  EXPECT_EQ(sent.responder->now()->json, "null");
}

// Desktop failures come back through rejection() with their text untouched; the expected open_main
// message is kReminderWindowStaysText written out.
TEST_F(DispatcherTest, DesktopMessagesRejectUnchanged) {
  const std::string refused =
      "Le démarrage automatique n’a pas pu être modifié. Réessaie depuis les paramètres.";
  desktop.autostart_result = std::unexpected(refused);
  desktop.notification_reply = std::unexpected(std::string("Build de développement."));
  desktop.open_main_result = std::unexpected(std::string(kReminderWindowStaysText));

  auto autostart = call("set_autostart", {{"enabled", false}});
  EXPECT_FALSE(autostart.ok);
  EXPECT_EQ(autostart.json, rejection(refused));
  auto notifications = call("request_notifications");
  EXPECT_EQ(notifications.json, rejection("Build de développement."));
  auto open = call("open_main");
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.json, rejection("La fenêtre de rappel peut être fermée avec son bouton Fermer."));
}

// open_main takes no argument, so even an array payload is accepted. Its work runs on a runtime
// worker, not the calling thread.
TEST_F(DispatcherTest, OpenMainRunsOnAWorkerAndAnswersNull) {
  auto answer = call("open_main", json::array());
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "null");
  EXPECT_NE(desktop.last_thread, std::this_thread::get_id());
  EXPECT_THAT(log.entries(), ElementsAre("open_main", "resolve"));
}

// Each message has the form "invalid args `key` for command `name`: detail". A null payload counts
// as a missing key. The first key that fails in read order is the one reported: update_task with a
// bad id reports id, never input. 9223372036854775808 is one past the i64 maximum, so it is
// refused as an out-of-range value rather than a wrong type.
TEST_F(DispatcherTest, ArgumentRejectionsAreExact) {
  struct Case {
    std::string name;
    std::variant<json, shell::Bytes> arguments;
    std::string message;
  };
  const json input = {{"title", "Lire"}, {"note", ""}, {"subtasks", json::array()}};
  const std::vector<Case> cases{
      {"create_task", json::object(),
       "invalid args `input` for command `create_task`: command create_task missing required key "
       "input"},
      {"create_task", json(nullptr),
       "invalid args `input` for command `create_task`: command create_task missing required key "
       "input"},
      {"create_task", shell::Bytes{1, 2, 3},
       "invalid args `input` for command `create_task`: command create_task expected a value for "
       "key input but the IPC call used a bytes payload"},
      {"create_task", json{{"input", {{"note", ""}, {"subtasks", json::array()}}}},
       "invalid args `input` for command `create_task`: missing field `title`"},
      {"update_task", json::object(),
       "invalid args `id` for command `update_task`: command update_task missing required key id"},
      {"update_task", json{{"id", 7}, {"input", input}},
       "invalid args `id` for command `update_task`: invalid type: integer `7`, expected a string"},
      {"update_task", json{{"id", "x"}, {"expectedVersion", "1"}},
       "invalid args `expectedVersion` for command `update_task`: invalid type: string \"1\", "
       "expected i64"},
      {"transition_task", json{{"id", "x"}, {"expectedVersion", 1}, {"action", "start"}},
       "invalid args `confirmSwitch` for command `transition_task`: command transition_task "
       "missing required key confirmSwitch"},
      {"set_hyperfocus", json{{"minutes", "20"}},
       "invalid args `minutes` for command `set_hyperfocus`: invalid type: string \"20\", "
       "expected i64"},
      {"set_hyperfocus", json{{"minutes", 20.5}},
       "invalid args `minutes` for command `set_hyperfocus`: invalid type: floating point `20.5`, "
       "expected i64"},
      {"set_hyperfocus", json::parse(R"({"minutes":9223372036854775808})"),
       "invalid args `minutes` for command `set_hyperfocus`: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {"set_subtask", json{{"id", "x"}, {"isDone", 1}},
       "invalid args `isDone` for command `set_subtask`: invalid type: integer `1`, expected a "
       "boolean"},
      {"save_preferences", json{{"preferences", json::array()}},
       "invalid args `preferences` for command `save_preferences`: invalid length 0, expected "
       "struct Preferences with 16 elements"},
      {"acknowledge_reminder", json{{"taskId", nullptr}, {"minutes", 5}},
       "invalid args `taskId` for command `acknowledge_reminder`: invalid type: null, expected a "
       "string"},
      {"dismiss_notice", json{{"id", json::array()}},
       "invalid args `id` for command `dismiss_notice`: invalid type: sequence, expected a string"},
      {"delete_task", json{{"id", "x"}, {"expectedVersion", json::object()}},
       "invalid args `expectedVersion` for command `delete_task`: invalid type: map, expected i64"},
  };
  for (const auto& c : cases) {
    auto sent = send(c.name, c.arguments);
    ASSERT_TRUE(sent.dispatched);
    auto answer = sent.responder->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok) << c.message;
    EXPECT_EQ(answer->json, rejection(c.message));
  }
  // Joining the runtime first ensures no worker is still running when the log and clock are
  // checked.
  runtime.join();
  // Nothing reached the store, the desktop or the windows.
  EXPECT_EQ(log.count("emit vantoli:changed null"), 0u);
  EXPECT_EQ(log.count("sync_preferences"), 0u);
  // A clock count of zero shows every rejection happened before any store operation read the time.
  EXPECT_EQ(clock_reads.load(), 0);
}

TEST_F(DispatcherTest, SetAutostartWithNullDoesNotTouchStartAtLogin) {
  auto sent = send("set_autostart", json{{"enabled", nullptr}});
  EXPECT_EQ(sent.responder->now()->json,
            rejection("invalid args `enabled` for command `set_autostart`: invalid type: null, "
                      "expected a boolean"));
  // Only the rejection is logged: no apply_autostart entry, so a null never reaches the
  // start-at-login setting.
  EXPECT_THAT(log.entries(), ElementsAre("reject"));
}

TEST_F(DispatcherTest, ArgumentsAreReadInOrderAndOthersIgnored) {
  // No responder is needed because the call is only read here, never dispatched.
  shell::CommandCall bytes_call{"get_snapshot", shell::Bytes{0xff}, "reminder", nullptr};
  auto read = read_argument(bytes_call, "id", ArgType::string);
  ASSERT_FALSE(read.has_value());

  shell::CommandCall ok_call{"transition_task",
                             json{{"id", "t"},
                                  {"expectedVersion", -3},
                                  {"action", "start"},
                                  {"confirmSwitch", false},
                                  {"extra", "ignoré"}},
                             "main", nullptr};
  EXPECT_EQ(read_arg<std::string>(ok_call, "id").value(), "t");
  // Negative versions are read as they are, and the extra key is ignored by the typed readers.
  EXPECT_EQ(read_arg<std::int64_t>(ok_call, "expectedVersion").value(), -3);
  EXPECT_EQ(read_arg<bool>(ok_call, "confirmSwitch").value(), false);

  // get_snapshot reads no argument, whatever it is given.
  auto answer = send("get_snapshot", shell::Bytes{1}).responder->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
}

TEST_F(DispatcherTest, CreateTaskAnnouncesBeforeItAnswers) {
  // An unknown key inside the input record is refused, even though unknown top-level keys are
  // ignored. Clearing the log drops this failed call's entries.
  auto answer = call("create_task", {{"input",
                                      {{"title", "Écrire le rapport"},
                                       {"note", ""},
                                       {"subtasks", {"Plan"}},
                                       {"extra", nullptr}}}});
  // The unknown key inside the record is the reader's to refuse.
  EXPECT_FALSE(answer.ok);
  log.clear();

  answer = call("create_task",
                {{"input", {{"title", "Écrire le rapport"}, {"note", ""}, {"subtasks", {"Plan"}}}},
                 {"ignored", true}});
  ASSERT_TRUE(answer.ok) << answer.json;
  // The change is announced with the changed event before the caller is resolved. The reminder
  // window is closed and preferences are synced before that.
  EXPECT_THAT(log.entries(), ElementsAre("close_reminder_window", "sync_preferences",
                                         "emit vantoli:changed null", "resolve"));
  json snapshot = json::parse(answer.json);
  ASSERT_EQ(snapshot["tasks"].size(), 1u);
  EXPECT_EQ(snapshot["tasks"][0]["title"], "Écrire le rapport");
  // The creation time comes from the fake clock, fixed at kNoon.
  EXPECT_EQ(snapshot["tasks"][0]["createdAt"], kNoon);
  // The answer is the snapshot as get_snapshot sees it, byte for byte.
  EXPECT_EQ(call("get_snapshot").json, answer.json);
}

TEST_F(DispatcherTest, EveryChangeCommandReachesItsStoreOperation) {
  json snapshot = create("Tâche");
  std::string id = snapshot["tasks"][0]["id"];
  // Each change bumps the task's version and expectedVersion must match it, so the version is read
  // afresh before every versioned call.
  auto version = [&] { return snapshot_now()["tasks"][0]["version"].get<std::int64_t>(); };

  json updated_input = {{"title", "Tâche revue"}, {"note", "n"}, {"subtasks", {"Un pas"}}};
  auto answer =
      call("update_task", {{"id", id}, {"expectedVersion", version()}, {"input", updated_input}});
  ASSERT_TRUE(answer.ok) << answer.json;
  json after = json::parse(answer.json);
  EXPECT_EQ(after["tasks"][0]["title"], "Tâche revue");
  std::string step = after["tasks"][0]["subtasks"][0]["id"];

  answer = call(
      "transition_task",
      {{"id", id}, {"expectedVersion", version()}, {"action", "start"}, {"confirmSwitch", false}});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(json::parse(answer.json)["tasks"][0]["status"], "in_progress");

  answer = call("set_subtask", {{"id", step}, {"isDone", true}});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(json::parse(answer.json)["tasks"][0]["subtasks"][0]["isDone"], true);

  answer = call("acknowledge_reminder", {{"taskId", id}, {"minutes", 20}});
  ASSERT_TRUE(answer.ok) << answer.json;

  answer = call("set_hyperfocus", {{"minutes", 20}});
  ASSERT_TRUE(answer.ok) << answer.json;
  // 20 minutes is 20 × 60000 = 1,200,000 ms added to the fixed clock.
  EXPECT_EQ(json::parse(answer.json)["preferences"]["hyperfocusUntil"], kNoon + 20 * 60000);

  json preferences = json::parse(answer.json)["preferences"];
  preferences["theme"] = "calm";
  answer = call("save_preferences", {{"preferences", preferences}});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(json::parse(answer.json)["preferences"]["theme"], "calm");
  EXPECT_EQ(desktop.synced.back().theme, "calm");

  // A notice id that names no stored notice is still accepted.
  answer = call("dismiss_notice", {{"id", "00000000-0000-4000-8000-000000000000"}});
  ASSERT_TRUE(answer.ok) << answer.json;

  answer = call("delete_task", {{"id", id}, {"expectedVersion", version()}});
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_THAT(json::parse(answer.json)["tasks"], IsEmpty());

  // Nine changes, each announced once; all but the creation withdrew the notification.
  EXPECT_EQ(log.count("emit vantoli:changed null"), 9u);
  EXPECT_EQ(log.count("close_reminder_window"), 9u);
  EXPECT_EQ(log.count("clear_reminder_banner"), 8u);
}

TEST_F(DispatcherTest, StoreRefusalAnswersItsMessageWithoutEvent) {
  json snapshot = create("Version");
  std::string id = snapshot["tasks"][0]["id"];
  log.clear();
  // Version 99 does not match the new task's version. The store refuses, so only "reject" is
  // logged, no event is emitted, and the task remains.
  auto answer = call("delete_task", {{"id", id}, {"expectedVersion", 99}});
  EXPECT_FALSE(answer.ok);
  EXPECT_THAT(log.entries(), ElementsAre("reject"));
  EXPECT_EQ(snapshot_now()["tasks"].size(), 1u);
}

TEST_F(DispatcherTest, EveryCallIsAnsweredOnceEvenWhenItsWorkThrows) {
  // The fake calls this hook inside each named operation, so throwing here simulates a fault in
  // the middle of the work.
  desktop.inside = [](const std::string& operation) {
    if (operation == "open_main" || operation == "read_platform_status") {
      throw std::runtime_error("unexpected");
    }
  };
  auto open = send("open_main");
  auto answer = open.responder->wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->json, rejection(kUnexpectedFaultText));

  // platform_status is synchronous, so its fault is already answered when dispatch returns.
  auto status = send("platform_status");
  EXPECT_TRUE(status.dispatched);
  ASSERT_TRUE(status.responder->now().has_value());
  EXPECT_EQ(status.responder->now()->json, rejection(kUnexpectedFaultText));
  // After the join, each responder must have been delivered exactly once, with no second answer
  // from the unwinding worker.
  runtime.join();
  EXPECT_EQ(open.responder->deliveries(), 1);
  EXPECT_EQ(status.responder->deliveries(), 1);
  EXPECT_FALSE(state->poisoned()); // neither held the store lock
}

TEST_F(DispatcherTest, ACallStillQueuedWhenTheRuntimeGoesIsAnswered) {
  auto responder = std::make_shared<RecordingResponder>();
  {
    // The single worker is kept busy by a blocking job on the lock-free lane, so open_main queues
    // behind it. It may still be queued when the runtime is destroyed at the end of the scope.
    CommandRuntime one_worker(1, 1);
    CommandContext local{*app, one_worker};
    std::promise<void> release;
    auto released = release.get_future().share();
    one_worker.spawn(Lane::lock_free, [released] { released.wait(); });
    ASSERT_TRUE(dispatch_command(local, {"open_main", json::object(), "reminder", responder}));
    std::thread releaser([&] { release.set_value(); });
    releaser.join();
  } // the worker may or may not reach the call before it stops
  auto answer = responder->now();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(responder->deliveries(), 1);
  // Either the worker ran the call and it answered null, or the queued call was dropped with the
  // runtime and answered with the fault text; both are acceptable, but exactly one answer is
  // required.
  EXPECT_TRUE(answer->json == "null" || answer->json == rejection(kUnexpectedFaultText))
      << answer->json;
}

TEST_F(DispatcherTest, ALockFreeCommandIsAnsweredWhileStoreCommandsWaitForTheLock) {
  std::promise<void> held;
  std::promise<void> release;
  // This thread takes the store lock and holds it until release is set, blocking every store
  // command.
  std::thread holder([&, released = release.get_future()] {
    (void)state->with_store([&](Store&) {
      held.set_value();
      released.wait();
    });
  });
  held.get_future().wait();
  // More store commands than the runtime has workers, all stuck on the lock.
  std::vector<std::shared_ptr<RecordingResponder>> queued;
  for (int i = 0; i < 6; ++i) {
    queued.push_back(send("get_snapshot").responder);
  }
  auto open = send("open_main").responder->wait();
  const bool store_work_still_waiting =
      std::none_of(queued.begin(), queued.end(), [](auto& r) { return r->now().has_value(); });
  release.set_value();
  holder.join();

  ASSERT_TRUE(open.has_value()) << "open_main waited behind the store lock";
  EXPECT_EQ(open->json, "null");
  EXPECT_TRUE(store_work_still_waiting);
  for (auto& responder : queued) {
    auto answer = responder->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok) << answer->json;
  }
}

TEST_F(DispatcherTest, AFaultUnderTheStoreLockPoisonsEveryLaterStoreCommand) {
  // The throw happens in sync_preferences, which runs under the store lock during set_hyperfocus,
  // and that poisons the state.
  desktop.inside = [](const std::string& operation) {
    if (operation == "sync_preferences") {
      throw std::runtime_error("theme lock");
    }
  };
  auto answer = call("set_hyperfocus", {{"minutes", 0}});
  EXPECT_EQ(answer.json,
            rejection("Le service local doit être redémarré. Fermez puis relancez Vantoli."));
  desktop.inside = nullptr;
  // Once poisoned, reads and changes are refused with different texts; clearing the hook does not
  // recover the store.
  EXPECT_EQ(call("get_snapshot").json,
            rejection("Le service local doit être redémarré. Relancez Vantoli."));
  EXPECT_EQ(
      call("create_task", {{"input", {{"title", "t"}, {"note", ""}, {"subtasks", json::array()}}}})
          .json,
      rejection("Le service local doit être redémarré. Fermez puis relancez Vantoli."));
  // The desktop commands take no store lock and still work.
  EXPECT_TRUE(call("platform_status").ok);
}

// Twenty creations dispatched at once must all succeed, each emitting its own event, and none may
// be lost from the final snapshot.
TEST_F(DispatcherTest, ConcurrentChangesAllLandOneAfterTheOther) {
  std::vector<std::shared_ptr<RecordingResponder>> responders;
  for (int i = 0; i < 20; ++i) {
    responders.push_back(
        send(
            "create_task",
            json{{"input",
                  {{"title", "T" + std::to_string(i)}, {"note", ""}, {"subtasks", json::array()}}}})
            .responder);
  }
  for (auto& responder : responders) {
    auto answer = responder->wait();
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok) << answer->json;
  }
  runtime.join();
  EXPECT_EQ(log.count("emit vantoli:changed null"), 20u);
  auto snapshot = get_snapshot(*state);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->tasks.size(), 20u);
}

TEST_F(DispatcherTest, TheShellHandlerForwardsToTheDispatcher) {
  // The shell handler returns the dispatcher's flag: false for an unknown name, true for a matched
  // one.
  shell::CommandHandler handler = make_invoke_handler(context);
  auto responder = std::make_shared<RecordingResponder>();
  EXPECT_FALSE(handler(shell::CommandCall{"nope_nope", json::object(), "main", responder}));
  EXPECT_TRUE(handler(shell::CommandCall{"platform_status", json::object(), "main", responder}));
  EXPECT_TRUE(responder->now()->ok);
}

} // namespace
} // namespace vantoli::testing
