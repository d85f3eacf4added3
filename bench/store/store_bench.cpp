// The store's costs against floors doing the same work bare on the same kind of file (a real
// file in a temporary folder, opened with the store's own pragmas):
//  - the write floor: one transaction inserting the same task row and steps with statements
//    prepared beforehand;
//  - the read floor: one SELECT joining tasks and steps that reads the snapshot's columns.
// Each operation and its floor run in the same loop, in alternating order, so that a noisy
// machine weighs on both alike; the ratios of the medians are printed last.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "persistence/store.hpp"
#include "records/json_writer.hpp"
#include "support/ratios.hpp"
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

using bench::Clock;
using bench::median;
using bench::quantile;
using bench::seconds;

// Per-iteration times of an operation and of its floor, by benchmark name.
struct Pair {
  std::vector<double> operation;
  std::vector<double> floor;
};
std::map<std::string, Pair>& pairs() {
  static std::map<std::string, Pair> all;
  return all;
}

// The read floor: the same columns in one joined statement.
std::size_t read_floor(Store& store) {
  auto stmt = sql::Statement::prepare(
      store.db(),
      "SELECT t.id, t.title, t.note, t.status, t.due_at, t.started_at, t.paused_at, "
      "t.completed_at, t.created_at, t.updated_at, t.version, s.id, s.task_id, s.title, "
      "s.position, s.is_done, s.completed_at FROM tasks t LEFT JOIN subtasks s "
      "ON s.task_id = t.id ORDER BY t.created_at DESC, t.id, s.position, s.id");
  if (!stmt) {
    return 0;
  }
  std::size_t sum = 1;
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
  return sum;
}

// load_snapshot and the read floor, taken in turn on the same file.
void BM_LoadSnapshotAndReadFloor(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  Store& store = store_with(tasks);
  Pair& pair = pairs()["load_snapshot/" + std::to_string(tasks)];
  bool floor_first = false;
  for (auto _ : state) {
    floor_first = !floor_first;
    for (int turn = 0; turn < 2; ++turn) {
      const auto t0 = Clock::now();
      if ((turn == 0) == floor_first) {
        std::size_t sum = read_floor(store);
        pair.floor.push_back(seconds(Clock::now() - t0));
        if (sum == 0) {
          state.SkipWithError("read floor failed");
          return;
        }
        benchmark::DoNotOptimize(sum);
      } else {
        bool loaded = false;
        {
          auto snapshot = load_snapshot(store);
          loaded = snapshot.has_value();
          benchmark::DoNotOptimize(snapshot);
        } // freed inside the timing, as the floor frees its statement
        pair.operation.push_back(seconds(Clock::now() - t0));
        if (!loaded) {
          state.SkipWithError("load_snapshot failed");
          return;
        }
      }
    }
  }
  state.counters["snapshot_us"] = median(pair.operation) * 1e6;
  state.counters["floor_us"] = median(pair.floor) * 1e6;
}
BENCHMARK(BM_LoadSnapshotAndReadFloor)->Arg(1000)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSnapshotAndReadFloor)->Arg(10000)->Iterations(9)->Unit(benchmark::kMillisecond);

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

// The end of the latest COMMIT on the connection, noted as SQLite finishes the statement.
int note_commit_end(unsigned, void* context, void* statement, void*) {
  const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (text != nullptr && std::string_view(text) == "COMMIT") {
    *static_cast<Clock::time_point*>(context) = Clock::now();
  }
  return 0;
}

// The write of create_task against a floor doing the same work bare, in the same loop, in
// alternating order, so that both see the same machine and the same pattern of file growth:
//  - the write: from the call of create_task to the end of its COMMIT (its snapshot follows);
//  - the floor: BEGIN IMMEDIATE, the same task row and steps inserted with statements prepared
//    beforehand, COMMIT, with the store's pragmas.
// Each is followed by an untimed commit that removes what it added. The time of an fsync on
// this shared disk has two modes, a few hundred microseconds or several milliseconds when
// others write, mixed in shares that change from run to run, and a median falls on either:
// the fastest tenth of each side is compared, where both met the same quiet disk.
void BM_CreateTaskWriteAndFloor(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  Store& store = store_with(tasks);
  sqlite3* db = store.db();
  auto task_insert = sql::Statement::prepare(
      db, "INSERT INTO tasks (id, title, note, status, due_at, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, 'todo', ?4, ?5, ?5)");
  auto step_insert = sql::Statement::prepare(
      db, "INSERT INTO subtasks (id, task_id, title, position, is_done, completed_at) "
          "VALUES (?1, ?2, ?3, ?4, 0, NULL)");
  if (!task_insert || !step_insert) {
    state.SkipWithError("prepare failed");
    return;
  }
  const TaskInput input = sample_input();
  // The floor stores what the store stores: the title as validation leaves it.
  const std::string title = "Nouvelle tâche à faire";
  auto floor_write = [&](Millis at) -> bool {
    const std::string id = new_id();
    if (!sql::exec(db, "BEGIN IMMEDIATE")) {
      return false;
    }
    bool ok = task_insert->reset() && task_insert->bind_text(1, id) &&
              task_insert->bind_text(2, title) && task_insert->bind_text(3, input.note) &&
              task_insert->bind_optional_int64(4, input.due_at) && task_insert->bind_int64(5, at) &&
              task_insert->run();
    for (std::size_t p = 0; ok && p < input.subtasks.size(); ++p) {
      ok = step_insert->reset() && step_insert->bind_text(1, new_id()) &&
           step_insert->bind_text(2, id) && step_insert->bind_text(3, input.subtasks[p]) &&
           step_insert->bind_int64(4, static_cast<std::int64_t>(p)) && step_insert->run();
    }
    if (!ok || !sql::exec(db, "COMMIT")) {
      sql::rollback_if_active(db);
      return false;
    }
    return true;
  };
  Pair& pair = pairs()["create_task/" + std::to_string(tasks)];
  std::vector<double> writes;
  std::vector<double> floors;
  Clock::time_point committed;
  Millis now = 1900000000000;
  bool floor_first = false;
  for (auto _ : state) {
    floor_first = !floor_first;
    for (int turn = 0; turn < 2; ++turn) {
      const Millis at = ++now;
      if ((turn == 0) == floor_first) {
        const auto t0 = Clock::now();
        const bool written = floor_write(at);
        floors.push_back(seconds(Clock::now() - t0));
        if (!written || !remove_created(store, at)) {
          state.SkipWithError("floor write failed");
          return;
        }
      } else {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, note_commit_end, &committed);
        const auto t0 = Clock::now();
        auto created = store.create_task(input, at);
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        writes.push_back(seconds(committed - t0));
        if (!created || !remove_created(store, at)) {
          state.SkipWithError("create_task failed");
          return;
        }
      }
    }
  }
  constexpr double kFastest = 0.1;
  pair.operation.assign(1, quantile(writes, kFastest));
  pair.floor.assign(1, quantile(floors, kFastest));
  state.counters["write_us"] = pair.operation.front() * 1e6;
  state.counters["floor_us"] = pair.floor.front() * 1e6;
}
BENCHMARK(BM_CreateTaskWriteAndFloor)->Arg(100)->Iterations(201)->Unit(benchmark::kMicrosecond);

void print_pair_ratio(const char* name, const std::string& pair_name, double limit) {
  const Pair& pair = pairs()[pair_name];
  bench::print_ratio(name, median(pair.operation), median(pair.floor), limit);
}

} // namespace

void bench::report() {
  print_pair_ratio("create_task_write_vs_commit_floor", "create_task/100", 1.2);
  print_pair_ratio("load_snapshot_1000_vs_read_floor", "load_snapshot/1000", 1.2);
  print_pair_ratio("load_snapshot_10000_vs_read_floor", "load_snapshot/10000", 1.2);
  fixtures().clear();
}

} // namespace vantoli
