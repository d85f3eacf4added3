// The reference file ui/src/core/records.reference.json: every record as the writer writes it,
// each optional value both present and absent, and the keys the readers take. The interface's
// tests hold ui/src/core/types.ts to it; this test fails when the writer's output differs from
// the file. VANTOLI_WRITE_REFERENCE=1 writes the file anew.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "records/fields.hpp"
#include "records/json_writer.hpp"

namespace vantoli {
namespace {

// VANTOLI_SOURCE_DIR must expand to a string literal that joins with this path. The reference file
// is read from, and written to, the source tree.
const char* const kReferencePath = VANTOLI_SOURCE_DIR "/ui/src/core/records.reference.json";

// The started task fills every optional field, while the waiting task keeps its defaults. The two
// notices differ in having a title. Together they put each optional value into the reference both
// present and absent.
Snapshot full_snapshot() {
  Snapshot snapshot;
  Task started;
  started.id = "6f1c2a4e-1d2b-4c3a-9e8f-0a1b2c3d4e5f";
  started.title = "Écrire « le plan »";
  started.note = "Deux lignes\net un \"guillemet\"";
  started.status = TaskStatus::InProgress;
  started.due_at = 1800000000000;
  started.started_at = 1700000300000;
  started.paused_at = 1700000200000;
  started.completed_at = 1700000400000;
  started.created_at = 1700000000000;
  started.updated_at = 1700000300000;
  started.version = 4;
  started.subtasks = {
      Subtask{"a1", started.id, "Relire", 0, true, 1700000250000},
      Subtask{"a2", started.id, "Envoyer", 1, false, std::nullopt},
  };
  Task waiting;
  waiting.id = "7a2b3c4d-5e6f-4a1b-8c9d-0e1f2a3b4c5d";
  waiting.title = "Appeler";
  waiting.created_at = 1700000100000;
  waiting.updated_at = 1700000100000;
  snapshot.tasks = {started, waiting};
  snapshot.preferences.theme = "calm";
  snapshot.preferences.font_scale = 1.25;
  snapshot.preferences.hyperfocus_until = 1700003600000;
  snapshot.notices = {
      Notice{"n1", started.id, started.title, "stage_1", 1700000500000, "Tu es toujours dessus ?"},
      Notice{"n2", waiting.id, std::nullopt, "deadline", 1700000600000,
             "Une tâche arrive à échéance."},
  };
  snapshot.resume_task_id = started.id;
  return snapshot;
}

// keys_of writes a JSON array of R's field keys in field order, using records::field_at and
// field_count. The fold puts a comma before every key except the first. For example, keys "a" then
// "b" give ["a","b"].
template <class R> std::string keys_of() {
  std::string out = "[";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out += (I == 0 ? "" : ","), write_json_string(out, records::field_at<R, I>.key)), ...);
  }
  (std::make_index_sequence<records::field_count<R>>{});
  return out + "]";
}

std::string reference_text() {
  PlatformStatus status{true, false, true, "Autorisées", "Inconnu", "Non", "/home/léa/.local"};
  std::string out = "{\n";
  out += "\"snapshot\":" + snapshot_json(full_snapshot()) + ",\n";
  out += "\"emptySnapshot\":" + snapshot_json(Snapshot{}) + ",\n";
  // full_snapshot builds a fresh snapshot on each call. notices[1] is the deadline notice, which
  // has no title.
  out += "\"reminder\":" + notice_json(full_snapshot().notices[1]) + ",\n";
  out += "\"platformStatus\":" + platform_status_json(status) + ",\n";
  out += "\"readerKeys\":{\"TaskInput\":" + keys_of<TaskInput>() +
         ",\"Preferences\":" + keys_of<Preferences>() + "}\n";
  return out + "}\n";
}

TEST(ReferenceFile, IsWhatTheWriterWrites) {
  const std::string text = reference_text();
  // Only a value starting with '1' rewrites the file. The file is then read back below, so that
  // run compares the text with itself and passes.
  if (const char* write = std::getenv("VANTOLI_WRITE_REFERENCE"); write && *write == '1') {
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // opened again for reading.
    std::ofstream(kReferencePath, std::ios::binary) << text;
  }
  std::ifstream file(kReferencePath, std::ios::binary);
  // ASSERT stops the test when the file cannot be opened, so a missing file is reported by its
  // path rather than as a mismatch.
  ASSERT_TRUE(file) << kReferencePath;
  std::stringstream stored;
  stored << file.rdbuf();
  EXPECT_EQ(stored.str(), text)
      << "The writer's output changed: check ui/src/core/types.ts, then write the reference "
         "anew with VANTOLI_WRITE_REFERENCE=1.";
}

} // namespace
} // namespace vantoli
