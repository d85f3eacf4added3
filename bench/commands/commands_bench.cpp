// What the command layer adds to a store operation: reading the arguments, the hand-off to a
// worker thread, the lock, the desktop refresh (no-op here), the event, the answer's JSON and
// the wake-up of the caller. Each iteration runs the store operation alone and the full round
// trip on the same file, in alternating order, so that a noisy machine weighs on both alike;
// the ratios of the medians are printed last.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.hpp"
#include "persistence/store.hpp"
#include "records/json_writer.hpp"
#include "support/quiet_core.hpp"
#include "support/ratios.hpp"
#include "support/temp_dir.hpp"

namespace vantoli {
namespace {

constexpr int kTasks = 1000;
constexpr int kStepsPerTask = 5;

using bench::Clock;
using bench::median;
using bench::QuietDesktop;
using bench::QuietEvents;
using bench::seconds;
using bench::WaitingResponder;

void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

void fill(Store& store) {
  for (int i = 0; i < kTasks; ++i) {
    TaskInput input;
    input.title = "Préparer la réunion n° " + std::to_string(i);
    input.note = "Reprendre à la deuxième partie du document.";
    if (i % 3 == 0) {
      input.due_at = 1800000000000 + i;
    }
    for (int p = 0; p < kStepsPerTask; ++p) {
      input.subtasks.push_back("Étape " + std::to_string(p + 1));
    }
    if (auto created = store.create_task(input, 1700000000000 + i * 1000); !created) {
      die("filling the database failed: " + created.error());
    }
  }
}

struct Bench {
  Bench() {
    auto opened = open_store(dir.file("vantoli.sqlite3"));
    if (!opened) {
      die("opening the database failed: " + opened.error());
    }
    // The filling runs before the store is shared; afterwards it is reached through the lock.
    fill(*opened);
    state = std::make_unique<AppState>(std::move(*opened));
    app = std::make_unique<AppHandle>(AppHandle{*state, desktop, events, [this] { return ++now; }});
    context = std::make_unique<CommandContext>(CommandContext{*app, runtime});
  }

  // The full round trip: the argument text as the bridge hands it over, the dispatch, and
  // the answer as the caller receives it.
  std::string round_trip(const char* name, const std::string& arguments) {
    auto responder = std::make_shared<WaitingResponder>();
    shell::CommandCall call{name, nlohmann::json::parse(arguments), "main", responder};
    if (!dispatch_command(*context, std::move(call))) {
      die(std::string("not a command: ") + name);
    }
    return responder->wait();
  }

  template <class F> auto locked(F&& work) {
    auto result = state->with_store(std::forward<F>(work));
    if (!result) {
      die("the store lock is poisoned");
    }
    if constexpr (!std::is_void_v<typename decltype(result)::value_type>) {
      return std::move(*result);
    }
  }

  void remove_created_after(Millis at) {
    locked([&](Store& store) {
      auto stmt = sql::Statement::prepare(store.db(), "DELETE FROM tasks WHERE created_at > ?1");
      if (!stmt || !stmt->bind_int64(1, at) || !stmt->run()) {
        die("cleanup failed");
      }
    });
  }

  testing::TempDir dir;
  QuietDesktop desktop;
  QuietEvents events;
  Millis now = 1800000000000;
  std::unique_ptr<AppState> state;
  std::unique_ptr<AppHandle> app;
  CommandRuntime runtime; // the size the program uses
  std::unique_ptr<CommandContext> context;
};

Bench& bench() {
  static Bench instance;
  return instance;
}

struct Pair {
  std::vector<double> store;
  std::vector<double> dispatch;
};
Pair create_pair;
Pair snapshot_pair;

const char* kInputArguments =
    R"({"input":{"title":"  Nouvelle tâche à faire  ","note":"Commencer par relire les notes.",)"
    R"("dueAt":1800000000000,"subtasks":["Étape 1","Étape 2","Étape 3","Étape 4","Étape 5"]}})";

TaskInput sample_input() {
  auto read = nlohmann::json::parse(kInputArguments)["input"];
  TaskInput input;
  input.title = read["title"];
  input.note = read["note"];
  input.due_at = read["dueAt"].get<Millis>();
  input.subtasks = read["subtasks"].get<std::vector<std::string>>();
  return input;
}

// Both runs create one task in a file of 1,000; the new tasks are removed untimed.
void BM_CreateTaskPair(benchmark::State& state) {
  Bench& b = bench();
  const TaskInput input = sample_input();
  const Millis start = b.now;
  bool dispatch_first = false;
  for (auto _ : state) {
    dispatch_first = !dispatch_first;
    double store_time = 0;
    double dispatch_time = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == dispatch_first) {
        const auto t0 = Clock::now();
        std::string answer = b.round_trip("create_task", kInputArguments);
        dispatch_time = seconds(Clock::now() - t0);
        if (answer.rfind("error", 0) == 0) {
          state.SkipWithError(answer.c_str());
          return;
        }
      } else {
        b.locked([&](Store& store) {
          const Millis at = ++b.now;
          const auto t0 = Clock::now();
          {
            auto snapshot = store.create_task(input, at);
            if (!snapshot) {
              die(snapshot.error());
            }
          } // freed inside the timing, as the command frees its own
          store_time = seconds(Clock::now() - t0);
        });
      }
    }
    b.remove_created_after(start);
    create_pair.store.push_back(store_time);
    create_pair.dispatch.push_back(dispatch_time);
    state.SetIterationTime(dispatch_time);
  }
}
BENCHMARK(BM_CreateTaskPair)->UseManualTime()->Iterations(151)->Unit(benchmark::kMicrosecond);

void BM_GetSnapshotPair(benchmark::State& state) {
  Bench& b = bench();
  bool dispatch_first = false;
  for (auto _ : state) {
    dispatch_first = !dispatch_first;
    double store_time = 0;
    double dispatch_time = 0;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == dispatch_first) {
        const auto t0 = Clock::now();
        std::string answer = b.round_trip("get_snapshot", "{}");
        dispatch_time = seconds(Clock::now() - t0);
        benchmark::DoNotOptimize(answer.data());
      } else {
        b.locked([&](Store& store) {
          const auto t0 = Clock::now();
          {
            auto snapshot = load_snapshot(store);
            if (!snapshot) {
              die(snapshot.error());
            }
            benchmark::DoNotOptimize(snapshot->tasks.data());
          } // freed inside the timing, as the command frees its own
          store_time = seconds(Clock::now() - t0);
        });
      }
    }
    snapshot_pair.store.push_back(store_time);
    snapshot_pair.dispatch.push_back(dispatch_time);
    state.SetIterationTime(dispatch_time);
  }
}
BENCHMARK(BM_GetSnapshotPair)->UseManualTime()->Iterations(151)->Unit(benchmark::kMicrosecond);

// The two parts of the added cost, for reading the ratios: writing the answer of a snapshot of
// 1,000 tasks, and the hand-off to a worker and back with a command that does nothing.
void BM_SnapshotJsonOnly(benchmark::State& state) {
  Bench& b = bench();
  auto snapshot = b.locked([](Store& store) { return load_snapshot(store); });
  for (auto _ : state) {
    std::string json = snapshot_json(*snapshot);
    benchmark::DoNotOptimize(json.data());
  }
}
BENCHMARK(BM_SnapshotJsonOnly)->Unit(benchmark::kMicrosecond);

void BM_HandOffOnly(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    std::string answer = b.round_trip("open_main", "{}");
    benchmark::DoNotOptimize(answer.data());
  }
}
BENCHMARK(BM_HandOffOnly)->Unit(benchmark::kMicrosecond);

void print_medians(const char* name, const Pair& pair) {
  std::printf("%s: store operation %.0f us, through the dispatcher %.0f us (medians of %zu)\n",
              name, median(pair.store) * 1e6, median(pair.dispatch) * 1e6, pair.store.size());
}

void print_pair_ratio(const char* name, const Pair& pair, double limit) {
  bench::print_ratio(name, median(pair.dispatch), median(pair.store), limit, 3);
}

} // namespace

void bench::report() {
  std::printf("\n");
  print_medians("create_task", create_pair);
  print_medians("get_snapshot", snapshot_pair);
  print_pair_ratio("dispatch_create_task", create_pair, 1.3);
  print_pair_ratio("dispatch_get_snapshot", snapshot_pair, 1.3);
}

} // namespace vantoli
