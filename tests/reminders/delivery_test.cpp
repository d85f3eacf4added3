/*
 * Tests deliver_native_reminder, which hands one stored reminder event to the desktop adapter and
 * records the attempt in that event's metadata. Each case sets preferences and inserts a task and
 * an event with raw SQL through AppFixture, then calls deliver. It then checks the returned flag,
 * what the fake desktop collected in delivered, and the metadata text left in the row. The cases
 * cover which kinds fit which task status, the preference gates, the at-most-once rule kept by the
 * attemptedAt key, unreadable metadata or preferences, adapter failures, and privacy mode.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reminders/delivery.hpp"
#include "support/app_fixture.hpp"

namespace vantoli::testing {
namespace {

using ::testing::IsEmpty;

class DeliveryTest : public AppFixture {
protected:
  // Every test starts with onboarding marked done, because an unfinished onboarding is one of the
  // gates and would block every delivery.
  DeliveryTest() {
    set_preferences([](Preferences&) {});
  }

  // change edits a fresh Preferences, so each call replaces the stored settings rather than
  // building on earlier calls. An ASSERT failure here returns only from this helper.
  void set_preferences(const std::function<void(Preferences&)>& change) {
    Preferences preferences;
    preferences.onboarding_done = true;
    change(preferences);
    auto saved =
        with_store([&](Store& store) { return store.save_preferences(preferences, kNoon); });
    ASSERT_TRUE(saved.has_value()) << saved.error();
  }

  // A task titled "Rapport" with the given status and one open event of the given kind.
  std::string add_event(const std::string& kind, const std::string& status = "in_progress",
                        const std::string& metadata = "{}") {
    // The task is created a minute before kNoon. Its status is then overwritten with SQL, so each
    // case can pair any status with any kind.
    auto created = with_store(
        [](Store& store) { return store.create_task(task_input("Rapport"), kNoon - 60000); });
    EXPECT_TRUE(created.has_value());
    task_id = created->tasks.at(0).id;
    exec("UPDATE tasks SET status = '" + status + "' WHERE id = '" + task_id + "'");
    // The id depends only on kind and status, so repeating a pair repeats the id. Loops that
    // repeat a pair clear the tasks table before each new event.
    std::string event_id = "e-" + kind + "-" + status;
    // scheduled_at is 1, emitted_at is a second before kNoon, and response is not given, so the
    // event starts open. The default metadata "{}" holds no attempt.
    exec("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, day_key, "
         "metadata) VALUES ('" +
         event_id + "', '" + task_id + "', '" + kind + "', 1, " + std::to_string(kNoon - 1000) +
         ", '2026-03-10', '" + metadata + "')");
    return event_id;
  }

  Result<bool> deliver(const std::string& event_id, Millis now = kNoon) {
    return with_store(
        [&](Store& store) { return deliver_native_reminder(store, event_id, now, desktop); });
  }

  // Reads the raw metadata text exactly as stored, so tests can tell an untouched row from one
  // that was rewritten.
  std::optional<std::string> metadata(const std::string& event_id) {
    return text("SELECT metadata FROM reminder_events WHERE id = '" + event_id + "'");
  }

  std::string task_id;
};

TEST_F(DeliveryTest, HandsOverDeliverableEventsAndRecordsTheAttempt) {
  auto id = add_event("stage_2");
  auto delivered = deliver(id);
  ASSERT_TRUE(delivered.has_value()) << delivered.error();
  EXPECT_TRUE(*delivered);
  ASSERT_EQ(desktop.delivered.size(), 1u);
  const Notice& notice = desktop.delivered[0];
  EXPECT_EQ(notice.id, id);
  EXPECT_EQ(notice.task_id, task_id);
  EXPECT_EQ(notice.task_title, std::optional<std::string>("Rapport"));
  EXPECT_EQ(notice.kind, "stage_2");
  EXPECT_EQ(notice.emitted_at, kNoon - 1000);
  EXPECT_EQ(notice.message, "Tu es toujours sur « Rapport » ?");
  // attemptedAt is the now passed to deliver, kNoon by default. delivery records that the adapter
  // accepted the notice.
  EXPECT_EQ(metadata(id), "{\"attemptedAt\":1773144000000,\"delivery\":\"accepted_by_adapter\"}");
}

// Stage and resume kinds need a task in progress. A deadline goes out for any status except done.
// Coalesced events, and kinds outside the known set, never go out; this includes a difference only
// in letter case and a stage number past 4.
TEST_F(DeliveryTest, OnlyKindsThatFitTheirTaskAreHandedOver) {
  struct Case {
    std::string kind;
    std::string status;
    bool delivered;
  };
  const std::vector<Case> cases{
      {"stage_1", "in_progress", true},  {"stage_4", "in_progress", true},
      {"resume", "in_progress", true},   {"stage_2", "paused", false},
      {"resume", "todo", false},         {"deadline", "in_progress", true},
      {"deadline", "paused", true},      {"deadline", "todo", true},
      {"deadline", "done", false},       {"coalesced", "in_progress", false},
      {"coalesced", "todo", false},      {"Stage_1", "in_progress", false},
      {"stage_5", "in_progress", false},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM tasks");
    desktop.delivered.clear();
    auto id = add_event(c.kind, c.status);
    auto delivered = deliver(id);
    ASSERT_TRUE(delivered.has_value()) << delivered.error();
    EXPECT_EQ(*delivered, c.delivered) << c.kind << " / " << c.status;
    EXPECT_EQ(desktop.delivered.size(), c.delivered ? 1u : 0u) << c.kind << " / " << c.status;
    if (!c.delivered) {
      // A refused event keeps its metadata as it was, with no attempt recorded.
      EXPECT_EQ(metadata(id), "{}") << c.kind << " / " << c.status;
    }
  }
}

// Each closed gate refuses the delivery with a value of false, not an error.
TEST_F(DeliveryTest, ClosedGatesHandNothingOver) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> change;
    Millis now;
  };
  // The quiet-hours case changes nothing itself: it relies on the default quiet hours, 22 to 8,
  // seen in the preferences defaults.
  const std::vector<Case> cases{
      {"onboarding not done", [](Preferences& p) { p.onboarding_done = false; }, kNoon},
      {"reminders off", [](Preferences& p) { p.reminders_enabled = false; }, kNoon},
      {"hyperfocus", [](Preferences& p) { p.hyperfocus_until = kNoon + 1; }, kNoon},
      {"quiet hours", [](Preferences&) {}, kNoon + 11 * 3600000}, // 23:00 UTC
  };
  for (const auto& c : cases) {
    exec("DELETE FROM tasks");
    set_preferences(c.change);
    auto id = add_event("stage_1");
    auto delivered = deliver(id, c.now);
    ASSERT_TRUE(delivered.has_value()) << c.name;
    EXPECT_FALSE(*delivered) << c.name;
    EXPECT_EQ(metadata(id), "{}") << c.name;
  }
  EXPECT_THAT(desktop.delivered, IsEmpty());

  // Hyperfocus is over at its own instant.
  exec("DELETE FROM tasks");
  set_preferences([](Preferences& p) { p.hyperfocus_until = kNoon; });
  // value_or(false) turns an error into a failed expectation instead of a throw from value().
  EXPECT_TRUE(deliver(add_event("stage_1")).value_or(false));
}

TEST_F(DeliveryTest, AnsweredOrUnknownEventsAreNotHandedOver) {
  auto id = add_event("stage_1");
  // Any response marks the event as answered, and it is refused. An unknown id also gives false
  // rather than an error.
  exec("UPDATE reminder_events SET response = 'acknowledged'");
  EXPECT_EQ(deliver(id), Result<bool>(false));
  EXPECT_EQ(deliver("no-such-event"), Result<bool>(false));
  EXPECT_THAT(desktop.delivered, IsEmpty());
}

TEST_F(DeliveryTest, AnEventIsHandedOverAtMostOnce) {
  auto id = add_event("stage_1");
  EXPECT_EQ(deliver(id), Result<bool>(true));
  // The second call, 5 s later, finds attemptedAt already set and refuses. The metadata keeps the
  // first attempt's time.
  EXPECT_EQ(deliver(id, kNoon + 5000), Result<bool>(false));
  EXPECT_EQ(desktop.delivered.size(), 1u);
  EXPECT_EQ(metadata(id), "{\"attemptedAt\":1773144000000,\"delivery\":\"accepted_by_adapter\"}");
}

// Only an attemptedAt key inside a JSON object counts as an earlier attempt. Arrays, numbers and
// objects without that key are delivered and overwritten by the attempt record. attemptedAt blocks
// delivery even when it is null, or sits beside a failed delivery.
TEST_F(DeliveryTest, MetadataDecidesByTheAttemptKeyOnly) {
  struct Case {
    std::string metadata;
    bool delivered;
  };
  const std::vector<Case> cases{
      {"[1,2]", true},
      {"42", true},
      {"{\"other\":true}", true},
      {"{\"attemptedAt\":null}", false},
      {"{\"attemptedAt\":5,\"delivery\":\"failed\"}", false},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM tasks");
    auto id = add_event("stage_1", "in_progress", c.metadata);
    EXPECT_EQ(deliver(id), Result<bool>(c.delivered)) << c.metadata;
    EXPECT_EQ(metadata(id), c.delivered ? "{\"attemptedAt\":1773144000000,\"delivery\":"
                                          "\"accepted_by_adapter\"}"
                                        : c.metadata);
  }
}

TEST_F(DeliveryTest, UnreadableMetadataFailsAndLeavesTheEventAlone) {
  // Text that is not JSON is an error, not a refusal. Nothing is delivered and the row is left as
  // it was.
  auto id = add_event("stage_1", "in_progress", "{not json");
  auto delivered = deliver(id);
  ASSERT_FALSE(delivered.has_value());
  EXPECT_EQ(delivered.error(), "Le journal des rappels est illisible. Relancez Vantoli.");
  // The size check ties reminder_log_unreadable() to this same 55-byte message, which the next
  // test compares against.
  EXPECT_EQ(reminder_log_unreadable().size(), 55u);
  EXPECT_EQ(metadata(id), "{not json");
  EXPECT_THAT(desktop.delivered, IsEmpty());
}

// The parser passes over a leading byte-order mark and stops at a NUL byte, so these texts read
// as the JSON before them; they are not that JSON.
TEST_F(DeliveryTest, MetadataWithBytesTheParserSkipsIsUnreadable) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The UTF-8 byte-order mark, placed before otherwise valid JSON.
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {"byte-order mark", bom + "{}"},
      {"byte-order mark before an attempt", bom + "{\"attemptedAt\":1}"},
      {"NUL after the JSON", std::string("{}\0{\"attemptedAt\":1}", 19)},
      {"NUL after an attempt", std::string("{\"attemptedAt\":1}\0", 18)},
  };
  for (const auto& c : cases) {
    auto id = add_event("stage_1");
    std::string hex;
    // The bytes are written as a hex blob literal cast to TEXT, so the NUL and the byte-order mark
    // reach the row unchanged.
    for (unsigned char byte : c.bytes) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      hex += kDigits[byte >> 4];
      hex += kDigits[byte & 15];
    }
    exec("UPDATE reminder_events SET metadata = CAST(X'" + hex + "' AS TEXT) WHERE id = '" + id +
         "'");
    // The stored text reads back byte for byte, so the failure below comes from parsing, not from
    // storage.
    ASSERT_EQ(metadata(id), c.bytes) << c.name;
    auto delivered = deliver(id);
    ASSERT_FALSE(delivered.has_value()) << c.name;
    EXPECT_EQ(delivered.error(), reminder_log_unreadable()) << c.name;
    EXPECT_EQ(metadata(id), c.bytes) << c.name;
    EXPECT_THAT(desktop.delivered, IsEmpty()) << c.name;
    exec("DELETE FROM tasks");
  }
}

TEST_F(DeliveryTest, ADesktopFailureIsRecordedNotRaised) {
  // Makes the fake adapter fail every delivery from here on.
  desktop.deliver_result = std::unexpected(std::string("Le rappel reste disponible dans Vantoli."));
  auto id = add_event("deadline", "todo");
  // The call still returns true, because the event was handed over. The adapter's error shows only
  // in the metadata, as a failed delivery at kNoon + 7.
  EXPECT_EQ(deliver(id, kNoon + 7), Result<bool>(true));
  EXPECT_EQ(metadata(id), "{\"attemptedAt\":1773144000007,\"delivery\":\"failed\"}");
  EXPECT_EQ(deliver(id, kNoon + 8), Result<bool>(false)); // not retried
}

TEST_F(DeliveryTest, PrivacyModeKeepsTheTitleOut) {
  // Privacy mode drops the title from the notice and swaps the message naming the task for a
  // generic one.
  set_preferences([](Preferences& p) { p.privacy_mode = true; });
  auto id = add_event("deadline", "todo");
  ASSERT_EQ(deliver(id), Result<bool>(true));
  ASSERT_EQ(desktop.delivered.size(), 1u);
  EXPECT_FALSE(desktop.delivered[0].task_title.has_value());
  EXPECT_EQ(desktop.delivered[0].message, "Une tâche attend votre attention dans Vantoli.");
}

TEST_F(DeliveryTest, UnreadablePreferencesGiveTheirMessage) {
  auto id = add_event("stage_1");
  // 'nope' is not JSON, so loading preferences fails. Delivery returns the settings message and
  // records no attempt.
  exec("UPDATE preferences SET value = 'nope'");
  auto delivered = deliver(id);
  ASSERT_FALSE(delivered.has_value());
  EXPECT_EQ(delivered.error(), kSettingsUnreadable);
  EXPECT_EQ(metadata(id), "{}");
}

} // namespace
} // namespace vantoli::testing
