// The page benchmark's database:
//   vantoli-page-fixture fill FILE COUNT NOW_MS [uniform|varied]
// writes a database of COUNT tasks. `uniform` (the default): every card alike, 5 steps, a short
// note on one task in three. `varied`: cards of every height, as a real list has them: titles
// short or long enough to wrap, no note, a short one or one of several lines, 1 to 5 steps.
//
// The mix a long-time user has: 70% done, the rest to do or paused, one in progress, a few
// due today and a few upcoming. Rows are written in one transaction with bound values, since
// creating them one by one through the store would rebuild the snapshot each time.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <uuid/uuid.h>

#include "persistence/sqlite.hpp"
#include "persistence/store.hpp"

namespace vantoli {
namespace {

constexpr int kSteps = 5;

enum class Shape { uniform, varied };

// Deterministic spreads by the task's place, chosen so that neighbours differ.
std::string title_of(Shape shape, int i) {
  std::string title = "Préparer le dossier n° " + std::to_string(i + 1);
  if (shape == Shape::varied && i % 4 == 1) {
    title += " avec les pièces justificatives du trimestre, les relevés de la banque et la "
             "lettre d’accompagnement pour le service comptable";
  } else if (shape == Shape::varied && i % 7 == 3) {
    title += " et le classer";
  }
  return title;
}

std::string note_of(Shape shape, int i) {
  if (shape == Shape::uniform) {
    return i % 3 == 0 ? "Reprendre à la deuxième partie du document." : "";
  }
  switch (i % 5) {
  case 0:
    return "Reprendre à la deuxième partie du document.";
  case 2:
    return "Arrêtée au tableau des dépenses, page 12.\nVérifier les montants de mars avant "
           "d’envoyer.\nDemander à Claire le relevé manquant.";
  default:
    return "";
  }
}

int steps_of(Shape shape, int i) {
  return shape == Shape::uniform ? kSteps : 1 + (i * 3) % 5;
}
constexpr Millis kMinute = 60'000;
constexpr Millis kDay = 24 * 60 * kMinute;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "vantoli-page-fixture: %s\n", what.c_str());
  std::exit(1);
}

std::string new_id() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return text;
}

template <class T> T must(Result<T> result, const char* what) {
  if (!result) {
    die(std::string(what) + ": " + result.error());
  }
  return std::move(*result);
}

void must(const Status& status, const char* what) {
  if (!status) {
    die(std::string(what) + ": " + status.error());
  }
}

void bind_optional(sql::Statement& stmt, int index, std::optional<Millis> value) {
  must(stmt.bind_optional_int64(index, value), "bind");
}

void fill(const std::filesystem::path& file, int count, Millis now, Shape shape) {
  Store store = must(open_store(file), "opening the database");
  Preferences preferences;
  preferences.onboarding_done = true;
  // Reminders would refresh the page on their own and blur the idle measure.
  preferences.reminders_enabled = false;
  must(store.save_preferences(preferences, now), "saving the preferences");

  must(sql::exec(store.db(), "BEGIN IMMEDIATE"), "begin");
  auto task =
      must(sql::Statement::prepare(
               store.db(), "INSERT INTO tasks (id, title, note, status, due_at, started_at, "
                           "paused_at, completed_at, created_at, updated_at, version) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1)"),
           "preparing the task insert");
  auto step = must(
      sql::Statement::prepare(store.db(), "INSERT INTO subtasks (id, task_id, title, position, "
                                          "is_done, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
      "preparing the step insert");
  // Oldest first, one a few minutes apart, the newest an hour ago.
  const Millis first = now - kMinute * 60 - static_cast<Millis>(count) * 7 * kMinute;
  for (int i = 0; i < count; ++i) {
    const Millis created = first + static_cast<Millis>(i) * 7 * kMinute;
    const bool newest = i == count - 1;
    std::string status = i % 10 < 7 ? "done" : (i % 10 == 7 ? "paused" : "todo");
    if (newest) {
      status = "in_progress";
    }
    std::optional<Millis> due;
    if (status != "done" && i % 40 == 8) {
      due = now + kMinute; // due today, unless the run straddles midnight
    } else if (status != "done" && i % 40 == 9) {
      due = now + 3 * kDay;
    }
    const bool done = status == "done";
    const std::string id = new_id();
    must(task.bind_text(1, id), "bind");
    must(task.bind_text(2, title_of(shape, i)), "bind");
    must(task.bind_text(3, note_of(shape, i)), "bind");
    must(task.bind_text(4, status), "bind");
    bind_optional(task, 5, due);
    bind_optional(task, 6,
                  done || status == "paused" || newest ? std::optional(created + kMinute)
                                                       : std::nullopt);
    bind_optional(task, 7,
                  status == "paused" ? std::optional(created + 2 * kMinute) : std::nullopt);
    bind_optional(task, 8, done ? std::optional(created + 5 * kMinute) : std::nullopt);
    must(task.bind_int64(9, created), "bind");
    must(task.bind_int64(10, created + 5 * kMinute), "bind");
    must(task.run(), "inserting a task");
    must(task.reset(), "reset");
    for (int p = 0; p < steps_of(shape, i); ++p) {
      const bool step_done = done || p < 2;
      must(step.bind_text(1, new_id()), "bind");
      must(step.bind_text(2, id), "bind");
      must(step.bind_text(3, "Étape " + std::to_string(p + 1) + " du dossier"), "bind");
      must(step.bind_int64(4, p), "bind");
      must(step.bind_int64(5, step_done ? 1 : 0), "bind");
      bind_optional(step, 6, step_done ? std::optional(created + 3 * kMinute) : std::nullopt);
      must(step.run(), "inserting a step");
      must(step.reset(), "reset");
    }
  }
  must(sql::exec(store.db(), "COMMIT"), "commit");
}

} // namespace
} // namespace vantoli

int main(int argc, char** argv) {
  using namespace vantoli;
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string shape = argc > 5 ? argv[5] : "uniform";
  if (mode == "fill" && (argc == 5 || argc == 6) && (shape == "uniform" || shape == "varied")) {
    fill(argv[2], std::atoi(argv[3]), std::atoll(argv[4]),
         shape == "varied" ? Shape::varied : Shape::uniform);
    return 0;
  }
  std::fprintf(stderr, "usage: vantoli-page-fixture fill FILE COUNT NOW_MS [uniform|varied]\n");
  return 2;
}
