// A tick that finds nothing due must not grow with the history: every query it runs is
// served by an index. Compares a database of 10 tasks with one of 10,000 tasks and 10,000
// answered reminder events.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "heap/heap_settings.hpp"
#include "persistence/store.hpp"
#include "reminders/tick.hpp"
#include "rules/reminder_rules.hpp"
#include "support/temp_dir.hpp"

namespace {

using vantoli::Millis;

constexpr Millis kMinute = 60000;
constexpr Millis kDay = 24 * 60 * kMinute;
constexpr Millis kNow = 1773140400000; // 2026-03-10 11:00 UTC

void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "bench-tick: %s failed\n", what);
    std::exit(1);
  }
}

void exec(sqlite3* db, const char* text) {
  must(sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK, text);
}

// The shape of a long-used file: half the tasks done, the open ones with due dates far ahead
// or none, one task in progress whose next reminder is planned later, answered events over
// the last four weeks and a few of today, below the daily limit.
void fill(vantoli::Store& store, int tasks, int events) {
  sqlite3* db = store.db();
  vantoli::Preferences prefs = vantoli::default_preferences();
  prefs.onboarding_done = true;
  prefs.quiet_start = 0;
  prefs.quiet_end = 0;
  must(vantoli::save_preferences_row(db, prefs, kNow).has_value(), "preferences");

  exec(db, "BEGIN IMMEDIATE");
  sqlite3_stmt* task = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO tasks (id, title, status, due_at, created_at, updated_at, "
                     "deadline_notified_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6)",
                     -1, &task, nullptr);
  sqlite3_stmt* state = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO reminder_state (task_id, stage, next_due_at, "
                     "last_interaction_at) VALUES (?1, ?2, ?3, ?4)",
                     -1, &state, nullptr);
  std::vector<std::string> ids;
  for (int i = 0; i < tasks; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "%08d-0000-4000-8000-000000000000", i);
    ids.emplace_back(id);
    const Millis created = kNow - 60 * kDay + i;
    sqlite3_reset(task);
    sqlite3_bind_text(task, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(task, 2, "Une tâche", -1, SQLITE_STATIC);
    sqlite3_bind_int64(task, 5, created);
    sqlite3_bind_null(task, 6);
    std::optional<Millis> next_due;
    if (i == 0) {
      sqlite3_bind_text(task, 3, "in_progress", -1, SQLITE_STATIC);
      sqlite3_bind_null(task, 4);
      next_due = kNow + 10 * kMinute;
    } else if (i % 2 == 0) {
      sqlite3_bind_text(task, 3, "done", -1, SQLITE_STATIC);
      sqlite3_bind_int64(task, 4, created + kDay);
      sqlite3_bind_int64(task, 6, created + kDay);
    } else {
      sqlite3_bind_text(task, 3, i % 4 == 1 ? "todo" : "paused", -1, SQLITE_STATIC);
      if (i % 3 == 0) {
        sqlite3_bind_null(task, 4);
      } else {
        sqlite3_bind_int64(task, 4, kNow + kDay + i * kMinute);
      }
    }
    must(sqlite3_step(task) == SQLITE_DONE, "task");
    if (i % 2 == 0 || i == 0) {
      sqlite3_reset(state);
      sqlite3_bind_text(state, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(state, 2, i == 0 ? 0 : 3);
      if (next_due) {
        sqlite3_bind_int64(state, 3, *next_due);
      } else {
        sqlite3_bind_null(state, 3);
      }
      sqlite3_bind_int64(state, 4, created);
      must(sqlite3_step(state) == SQLITE_DONE, "state");
    }
  }
  sqlite3_finalize(task);
  sqlite3_finalize(state);

  sqlite3_stmt* event = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, "
                     "response, day_key) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6)",
                     -1, &event, nullptr);
  std::map<Millis, std::string> day_keys;
  const char* kinds[] = {"stage_1", "stage_2", "deadline", "coalesced", "resume"};
  const char* responses[] = {"interaction", "done", "paused", "superseded", "dismissed"};
  for (int i = 0; i < events; ++i) {
    // Five of today, the others spread over the 29 days before.
    const Millis day = i < 5 ? 0 : 1 + i % 29;
    const Millis emitted = kNow - day * kDay - (i % 600) * kMinute;
    auto key = day_keys.find(day);
    if (key == day_keys.end()) {
      key = day_keys.emplace(day, *vantoli::local_day_key(emitted)).first;
    }
    char id[40];
    std::snprintf(id, sizeof id, "%08d-1111-4000-8000-000000000000", i);
    sqlite3_reset(event);
    sqlite3_bind_text(event, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(event, 2, ids[static_cast<std::size_t>(i % tasks)].c_str(), -1,
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(event, 3, i < 5 ? "stage_1" : kinds[i % 5], -1, SQLITE_STATIC);
    sqlite3_bind_int64(event, 4, emitted);
    sqlite3_bind_text(event, 5, responses[i % 5], -1, SQLITE_STATIC);
    sqlite3_bind_text(event, 6, key->second.c_str(), -1, SQLITE_TRANSIENT);
    must(sqlite3_step(event) == SQLITE_DONE, "event");
  }
  sqlite3_finalize(event);
  exec(db, "COMMIT");
  exec(db, "ANALYZE");
}

struct Database {
  vantoli::testing::TempDir dir;
  std::optional<vantoli::Store> store;

  Database(int tasks, int events) {
    auto opened = vantoli::open_store(dir.file("vantoli.sqlite3"));
    must(opened.has_value(), "open_store");
    store.emplace(std::move(*opened));
    fill(*store, tasks, events);
    // The first tick of the day purges; the ones measured are the ordinary ones.
    auto first = vantoli::reminder_tick(*store, kNow);
    must(first.has_value() && first->empty(), "first tick");
  }
};

Database& small_db() {
  static Database db(10, 10);
  return db;
}

Database& large_db() {
  static Database db(10000, 10000);
  return db;
}

void run_ticks(benchmark::State& state, Database& db) {
  vantoli::Store& store = *db.store;
  for (auto _ : state) {
    store.last_tick_at = kNow - 5000;
    auto notices = vantoli::reminder_tick(store, kNow);
    if (!notices || !notices->empty()) {
      state.SkipWithError("the tick emitted or failed");
      break;
    }
    benchmark::DoNotOptimize(notices);
  }
}

void BM_tick_10(benchmark::State& state) {
  run_ticks(state, small_db());
}

void BM_tick_10k(benchmark::State& state) {
  run_ticks(state, large_db());
}

BENCHMARK(BM_tick_10)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tick_10k)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Keeps the per-repetition times so that the verdict can be printed after the table.
class Recorder : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, as the library's own reporter does: not into `make bench > log`.
  Recorder() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
  vantoli::heap::keep_freed_memory(); // as the program starts
  setenv("TZ", "UTC0", 1);
  tzset();
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  const double small = recorder.medians["BM_tick_10"];
  const double large = recorder.medians["BM_tick_10k"];
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "bench-tick: missing measurements\n");
    return 1;
  }
  std::printf("ratio tick_10k_vs_10 %.3f (target <= 1.5)\n", large / small);
  return 0;
}
