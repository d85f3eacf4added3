// The store's costs against two floors on the same kind of file (a real file in a temporary
// folder, opened with the store's own pragmas):
//  - the durable-commit floor: BEGIN IMMEDIATE, one INSERT, COMMIT;
//  - the read floor: one SELECT joining tasks and steps that reads the snapshot's columns.
// The ratios are printed last, one line per target.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "persistence/store.hpp"
#include "records/json_writer.hpp"
#include "support/temp_dir.hpp"

namespace vantoli {
namespace {

constexpr int kStepsPerTask = 5;

// One store per task count, filled once and shared by the benchmarks of that size.
struct Fixture {
  testing::TempDir dir;
  Store store;
};

std::map<int, std::unique_ptr<Fixture>>& fixtures() {
  static std::map<int, std::unique_ptr<Fixture>> all;
  return all;
}

void fill(Store& store, int tasks) {
  auto filled = sql::in_transaction(store.db(), [&]() -> Status {
    auto task = sql::Statement::prepare(
        store.db(), "INSERT INTO tasks (id, title, note, status, due_at, created_at, updated_at) "
                    "VALUES (?1, ?2, ?3, 'todo', ?4, ?5, ?5)");
    auto step = sql::Statement::prepare(
        store.db(), "INSERT INTO subtasks (id, task_id, title, position, is_done, completed_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!task || !step) {
      return fail_db();
    }
    for (int i = 0; i < tasks; ++i) {
      const std::string id = new_id();
      const Millis at = 1700000000000 + i * 1000;
      if (!task->reset() || !task->bind_text(1, id) ||
          !task->bind_text(2, "Préparer la réunion n° " + std::to_string(i)) ||
          !task->bind_text(3, "Reprendre à la deuxième partie du document.") ||
          !task->bind_optional_int64(4, i % 3 == 0 ? std::optional<Millis>(at + 86400000)
                                                   : std::nullopt) ||
          !task->bind_int64(5, at) || !task->run()) {
        return fail_db();
      }
      for (int p = 0; p < kStepsPerTask; ++p) {
        const bool done = p < 2;
        if (!step->reset() || !step->bind_text(1, new_id()) || !step->bind_text(2, id) ||
            !step->bind_text(3, "Étape " + std::to_string(p + 1)) || !step->bind_int64(4, p) ||
            !step->bind_int64(5, done ? 1 : 0) ||
            !step->bind_optional_int64(6, done ? std::optional<Millis>(at) : std::nullopt) ||
            !step->run()) {
          return fail_db();
        }
      }
    }
    return {};
  });
  if (!filled) {
    std::fprintf(stderr, "filling the database failed: %s\n", filled.error().c_str());
    std::exit(1);
  }
}

Store& store_with(int tasks) {
  auto& slot = fixtures()[tasks];
  if (!slot) {
    slot = std::make_unique<Fixture>();
    auto opened = open_store(slot->dir.file("vantoli.sqlite3"));
    if (!opened) {
      std::fprintf(stderr, "opening the database failed: %s\n", opened.error().c_str());
      std::exit(1);
    }
    slot->store = std::move(*opened);
    fill(slot->store, tasks);
  }
  return slot->store;
}

void BM_LoadSnapshot(benchmark::State& state) {
  Store& store = store_with(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto snapshot = load_snapshot(store);
    if (!snapshot) {
      state.SkipWithError(snapshot.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(snapshot->tasks.data());
  }
}
BENCHMARK(BM_LoadSnapshot)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LoadSnapshotJson(benchmark::State& state) {
  Store& store = store_with(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto snapshot = load_snapshot(store);
    if (!snapshot) {
      state.SkipWithError(snapshot.error().c_str());
      break;
    }
    std::string json;
    write_snapshot_json(json, *snapshot);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LoadSnapshotJson)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The read floor: the same columns in one joined statement.
void BM_ReadFloor(benchmark::State& state) {
  Store& store = store_with(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto stmt = sql::Statement::prepare(
        store.db(),
        "SELECT t.id, t.title, t.note, t.status, t.due_at, t.started_at, t.paused_at, "
        "t.completed_at, t.created_at, t.updated_at, t.version, s.id, s.task_id, s.title, "
        "s.position, s.is_done, s.completed_at FROM tasks t LEFT JOIN subtasks s "
        "ON s.task_id = t.id ORDER BY t.created_at DESC, t.id, s.position, s.id");
    if (!stmt) {
      state.SkipWithError("prepare failed");
      break;
    }
    std::size_t sum = 0;
    while (stmt->step().value_or(false)) {
      sqlite3_stmt* s = stmt->get();
      for (int c = 0; c < 17; ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
          sum += static_cast<std::size_t>(sqlite3_column_bytes(s, c));
        } else {
          sum += static_cast<std::size_t>(sqlite3_column_int64(s, c));
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadFloor)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

bool remove_created(Store& store, Millis created_at) {
  auto stmt = sql::Statement::prepare(store.db(), "DELETE FROM tasks WHERE created_at = ?1");
  return stmt && stmt->bind_int64(1, created_at) && stmt->run();
}

TaskInput sample_input() {
  TaskInput input;
  input.title = "  Nouvelle tâche à faire  ";
  input.note = "Commencer par relire les notes.";
  input.due_at = 1800000000000;
  for (int p = 0; p < kStepsPerTask; ++p) {
    input.subtasks.push_back("Étape " + std::to_string(p + 1));
  }
  return input;
}

// The whole operation, snapshot included. The new task is removed outside the timing so the
// file keeps its size.
void BM_CreateTask(benchmark::State& state) {
  Store& store = store_with(static_cast<int>(state.range(0)));
  const TaskInput input = sample_input();
  Millis now = 1800000000000;
  for (auto _ : state) {
    auto snapshot = store.create_task(input, ++now);
    if (!snapshot) {
      state.SkipWithError(snapshot.error().c_str());
      break;
    }
    state.PauseTiming();
    const bool removed = remove_created(store, now);
    state.ResumeTiming();
    if (!removed) {
      state.SkipWithError("cleanup failed");
      break;
    }
  }
}
BENCHMARK(BM_CreateTask)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The write of create_task against the durable-commit floor, measured in the same loop so
// that both see the same machine and the same pattern of file growth:
//  - the write: the operation's time less that of a snapshot of the same file taken at once;
//  - the floor: BEGIN IMMEDIATE, one INSERT of one row, COMMIT, with the store's pragmas.
// Each is followed by an untimed commit that removes what it added.
void BM_CreateTaskWriteAndCommitFloor(benchmark::State& state) {
  Store& store = store_with(static_cast<int>(state.range(0)));
  if (!sql::exec(store.db(), "CREATE TABLE IF NOT EXISTS bench_floor (id INTEGER PRIMARY KEY, "
                             "value TEXT NOT NULL)")) {
    state.SkipWithError("create failed");
    return;
  }
  const TaskInput input = sample_input();
  Millis now = 1900000000000;
  double write = 0;
  double floor = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto created = store.create_task(input, ++now);
    const auto t1 = Clock::now();
    auto snapshot = load_snapshot(store);
    const auto t2 = Clock::now();
    if (!created || !snapshot || !remove_created(store, now)) {
      state.SkipWithError("create_task failed");
      break;
    }
    const auto t3 = Clock::now();
    const bool inserted = bool(
        sql::exec(store.db(),
                  "BEGIN IMMEDIATE; INSERT INTO bench_floor (value) VALUES ('une ligne'); COMMIT"));
    const auto t4 = Clock::now();
    if (!inserted || !sql::exec(store.db(), "DELETE FROM bench_floor")) {
      state.SkipWithError("floor insert failed");
      break;
    }
    write += std::max(0.0, seconds(t1 - t0) - seconds(t2 - t1));
    floor += seconds(t4 - t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["write_us"] = n > 0 ? write / n * 1e6 : 0;
  state.counters["floor_us"] = n > 0 ? floor / n * 1e6 : 0;
}
BENCHMARK(BM_CreateTaskWriteAndCommitFloor)->Arg(100)->Unit(benchmark::kMicrosecond);

// Keeps the mean real time of every run, by name, for the ratios.
class Recorder : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        for (const auto& [name, counter] : run.counters) {
          seconds[run.benchmark_name() + ":" + name] = counter.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

void print_ratio(const Recorder& r, const char* name, const std::string& top,
                 const std::string& bottom, double limit) {
  auto a = r.seconds.find(top);
  auto b = r.seconds.find(bottom);
  if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0) {
    std::printf("ratio %s n/a (target <= %g)\n", name, limit);
    return;
  }
  std::printf("ratio %s %.2f (target <= %g)\n", name, a->second / b->second, limit);
}

} // namespace
} // namespace vantoli

int main(int argc, char** argv) {
  using namespace vantoli;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);

  print_ratio(recorder, "create_task_write_vs_commit_floor",
              "BM_CreateTaskWriteAndCommitFloor/100:write_us",
              "BM_CreateTaskWriteAndCommitFloor/100:floor_us", 1.5);
  print_ratio(recorder, "load_snapshot_1000_vs_read_floor", "BM_LoadSnapshot/1000",
              "BM_ReadFloor/1000", 3);
  print_ratio(recorder, "load_snapshot_10000_vs_read_floor", "BM_LoadSnapshot/10000",
              "BM_ReadFloor/10000", 3);
  fixtures().clear();
  benchmark::Shutdown();
  return 0;
}
