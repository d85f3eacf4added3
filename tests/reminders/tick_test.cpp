/*
 * Tests reminder_tick, which in one call does several things. It reads preferences, purges old
 * answered events once per local day, and applies the resume gap rule. It then emits at most one
 * reminder, chosen among a stage escalation of the task in progress, a resume offer, and the due
 * dates inside the lead time. An emitted reminder inserts a reminder_events row, supersedes the
 * open events of its task, updates reminder_state and stamps due dates as notified, all in one
 * transaction that leaves nothing behind when it fails. The fixture runs in a fixed UTC+1 zone
 * with quiet hours disabled and delays of 7, 3, 5 and 11 minutes. It seeds rows with raw SQL and
 * sets store().last_tick_at before each tick to mimic steady running.
 */
#include "reminders/tick.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "persistence/store.hpp"
#include "rules/reminder_rules.hpp"
#include "support/store_test.hpp"

namespace vantoli {
namespace {

constexpr Millis kMinute = 60000;
// Days are fixed 24-hour spans. The fixture's zone has no summer time, so adding kDay keeps the
// local hour.
constexpr Millis kDay = 24 * 60 * kMinute;
// 2026-03-10 11:00 UTC, 12:00 in the fixture's zone (UTC+1, no summer time).
constexpr Millis kT0 = 1773140400000;
// The local date at kT0, and the day_key carried by rows written then.
constexpr const char* kToday = "2026-03-10";
// Local midnight between 2026-03-10 and 2026-03-11.
constexpr Millis kLocalMidnight = kT0 + 12 * 60 * kMinute;

class TickTest : public testing::StoreTest {
protected:
  void SetUp() override {
    // The old TZ is saved so TearDown can restore it; otherwise later tests in the same process
    // would run in this zone.
    const char* old = std::getenv("TZ");
    if (old) {
      old_tz_ = old;
    }
    // In POSIX TZ syntax, "XXX-1" names a zone one hour east of UTC with no daylight rule. tzset
    // makes the C library read it again.
    setenv("TZ", "XXX-1", 1);
    tzset();

    StoreTest::SetUp();
    // Setup stops when the base fixture failed, so preferences are never written to a store that
    // did not open.
    if (HasFatalFailure()) {
      return;
    }

    prefs_ = default_preferences();
    prefs_.onboarding_done = true;
    prefs_.quiet_start = 0; // equal bounds: never quiet, unless a test says otherwise
    prefs_.quiet_end = 0;
    // Distinct delays show which one applied. Starting or restarting at stage 0 waits 7 minutes,
    // reaching stage 1 waits 3, stage 2 waits 5, and stage 3 onward waits 11.
    prefs_.reminder_minutes = {7, 3, 5, 11};
    save_prefs();
  }

  void TearDown() override {
    close_store();
    if (old_tz_) {
      setenv("TZ", old_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  void save_prefs() {
    // Writes prefs_ directly to the preferences row. Tests change prefs_ and call this again so
    // the next tick reads the new values.
    auto saved = save_preferences_row(db(), prefs_, kT0);
    ASSERT_TRUE(saved) << saved.error();
  }

  // q wraps text in single quotes as it stands. n writes NULL for an absent value.
  static std::string q(const std::string& text) { return "'" + text + "'"; }
  static std::string n(std::optional<Millis> v) { return v ? std::to_string(*v) : "NULL"; }

  void add_task(const std::string& id, const std::string& status,
                std::optional<Millis> due_at = std::nullopt,
                std::optional<Millis> deadline_notified_at = std::nullopt) {
    // created_at and updated_at are a day before kT0, earlier than every tick in these tests.
    exec("INSERT INTO tasks (id, title, status, due_at, created_at, updated_at, "
         "deadline_notified_at) VALUES (" +
         q(id) + ", " + q("Titre " + id) + ", " + q(status) + ", " + n(due_at) + ", " +
         std::to_string(kT0 - kDay) + ", " + std::to_string(kT0 - kDay) + ", " +
         n(deadline_notified_at) + ")");
  }

  void arm(const std::string& id, std::int64_t stage, std::optional<Millis> next_due_at) {
    // A null next_due_at means no stage is planned. last_interaction_at is a day before kT0.
    exec("INSERT INTO reminder_state (task_id, stage, next_due_at, last_interaction_at) VALUES (" +
         q(id) + ", " + std::to_string(stage) + ", " + n(next_due_at) + ", " +
         std::to_string(kT0 - kDay) + ")");
  }

  void add_event(const std::string& id, const std::string& task_id, const std::string& kind,
                 Millis emitted_at, const std::optional<std::string>& response,
                 const std::string& day_key) {
    // scheduled_at and emitted_at both take the given time. A null response leaves the event open.
    exec("INSERT INTO reminder_events (id, task_id, kind, scheduled_at, emitted_at, response, "
         "day_key) VALUES (" +
         q(id) + ", " + q(task_id) + ", " + q(kind) + ", " + std::to_string(emitted_at) + ", " +
         std::to_string(emitted_at) + ", " + (response ? q(*response) : "NULL") + ", " +
         q(day_key) + ")");
  }

  // A tick in steady running: the previous one was 5 seconds earlier.
  Result<std::vector<Notice>> tick_at(Millis now) {
    // A previous tick 5 s back stays under the 120000 ms resume gap, so no resume offer interferes
    // with the case under test.
    store().last_tick_at = now - 5000;
    return reminder_tick(store(), now);
  }

  // A tick that must emit exactly one reminder.
  Notice emit_at(Millis now) {
    auto notices = tick_at(now);
    EXPECT_TRUE(notices) << notices.error();
    // On an error or a count other than one, this returns an empty Notice, so the caller's checks
    // fail instead of reading front() of an empty list.
    if (!notices || notices->size() != 1) {
      ADD_FAILURE() << "expected one notice at " << now;
      return {};
    }
    return notices->front();
  }

  void expect_silent_at(Millis now) {
    auto notices = tick_at(now);
    ASSERT_TRUE(notices) << notices.error();
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // when the list is not empty.
    EXPECT_TRUE(notices->empty()) << "unexpected " << notices->front().kind;
  }

  std::string event_count() { return value("SELECT count(*) FROM reminder_events"); }

  Preferences prefs_;

private:
  std::optional<std::string> old_tz_;
};

// --- Escalation of the task in progress -------------------------------------------------

TEST_F(TickTest, StagesEscalateAndCountFromTheEmittingTick) {
  add_task("a", "in_progress");
  // Stage 0 is due after the first delay of 7 minutes.
  const Millis first_due = kT0 + 7 * kMinute;
  arm("a", 0, first_due);

  expect_silent_at(first_due - 1);

  struct Step {
    Millis late; // how long after the due time the tick comes
    const char* kind;
    std::int64_t stage_after;
    Millis delay_after;
  };
  // The kind is "stage_" followed by the stored stage plus one: stage 0 gives stage_1, and stage 2
  // gives stage_3. Once at stage 3, the stage stays there and stage_4 repeats with the 11-minute
  // delay.
  const Step steps[] = {
      {0, "stage_1", 1, 3 * kMinute},  {1234, "stage_2", 2, 5 * kMinute},
      {0, "stage_3", 3, 11 * kMinute}, {99, "stage_4", 3, 11 * kMinute},
      {0, "stage_4", 3, 11 * kMinute},
  };
  Millis due = first_due;
  std::string previous_id;
  int count = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.kind);
    // A late tick shows that the next delay counts from the emitting tick, not from the due time.
    // When stage_2 comes 1234 ms late, the next due is now + 5 min.
    const Millis now = due + step.late;
    Notice notice = emit_at(now);
    ++count;
    EXPECT_EQ(notice.kind, step.kind);
    EXPECT_EQ(notice.task_id, "a");
    EXPECT_EQ(notice.task_title, "Titre a");
    EXPECT_EQ(notice.emitted_at, now);
    EXPECT_EQ(notice.message, "Tu es toujours sur « Titre a » ?");
    // 36 characters is the length of a UUID in its usual hyphenated text form.
    EXPECT_EQ(notice.id.size(), 36u);

    const std::string row = "FROM reminder_events WHERE id = " + q(notice.id);
    EXPECT_EQ(value("SELECT kind " + row), step.kind);
    // scheduled_at keeps the planned due time even when the tick came late.
    EXPECT_EQ(value("SELECT scheduled_at " + row), std::to_string(due));
    EXPECT_EQ(value("SELECT emitted_at " + row), std::to_string(now));
    EXPECT_EQ(value("SELECT response " + row), "NULL");
    EXPECT_EQ(value("SELECT day_key " + row), kToday);
    EXPECT_EQ(value("SELECT metadata " + row), "{}");
    if (!previous_id.empty()) {
      // Each new stage event supersedes the previous open event of the same task.
      EXPECT_EQ(value("SELECT response FROM reminder_events WHERE id = " + q(previous_id)),
                "superseded");
    }

    EXPECT_EQ(value("SELECT stage FROM reminder_state"), std::to_string(step.stage_after));
    EXPECT_EQ(value("SELECT next_due_at FROM reminder_state"),
              std::to_string(now + step.delay_after));
    EXPECT_EQ(value("SELECT last_sent_at FROM reminder_state"), std::to_string(now));
    // All five emits share kToday, so daily_count climbs from 1 to 5.
    EXPECT_EQ(value("SELECT daily_count FROM reminder_state"), std::to_string(count));
    EXPECT_EQ(value("SELECT day_key FROM reminder_state"), kToday);

    // Nothing more until the next due time.
    expect_silent_at(now + step.delay_after - 1);
    due = now + step.delay_after;
    previous_id = notice.id;
  }
  EXPECT_EQ(event_count(), "5");
}

TEST_F(TickTest, DailyCountOfTheStateStartsAgainOnANewDay) {
  add_task("a", "in_progress");
  // A state counted on the previous day with daily_count 5. After this tick the count restarts at
  // 1 under today's key rather than reaching 6.
  exec("INSERT INTO reminder_state (task_id, stage, next_due_at, last_interaction_at, "
       "daily_count, day_key) VALUES ('a', 1, " +
       std::to_string(kT0) + ", 0, 5, '2026-03-09')");
  // The stored stage is 1, so the emitted kind is stage_2.
  EXPECT_EQ(emit_at(kT0).kind, "stage_2");
  EXPECT_EQ(value("SELECT daily_count || ' ' || day_key FROM reminder_state"), "1 2026-03-10");
}

TEST_F(TickTest, NoStageReminderWithoutATaskInProgressOrAPlannedTime) {
  add_task("paused", "paused");
  arm("paused", 0, kT0 - kMinute); // a stale plan of a task that is not in progress
  add_task("a", "in_progress");
  // A task in progress with no planned time has nothing due, so neither task yields a reminder.
  arm("a", 2, std::nullopt);
  expect_silent_at(kT0);
  EXPECT_EQ(event_count(), "0");
}

TEST_F(TickTest, StartedTaskIsRemindedAfterTheFirstDelay) {
  TaskInput input;
  input.title = "Écrire le rapport";
  auto created = store().create_task(input, kT0);
  ASSERT_TRUE(created) << created.error();
  const Task task = created->tasks.front();
  auto started = store().transition_task(task.id, task.version, "start", false, kT0);
  ASSERT_TRUE(started) << started.error();
  store().resume_pending = false; // no resume offer: this is a fresh start

  // Starting the task plans stage 0 at the first delay, 7 minutes after the start at kT0.
  expect_silent_at(kT0 + 7 * kMinute - 1);
  Notice notice = emit_at(kT0 + 7 * kMinute);
  EXPECT_EQ(notice.kind, "stage_1");
  EXPECT_EQ(notice.task_id, task.id);

  // The snapshot shows the same open notice.
  auto snapshot = load_snapshot(store());
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->notices.size(), 1u);
  EXPECT_EQ(snapshot->notices[0].id, notice.id);
  EXPECT_EQ(snapshot->notices[0].message, notice.message);
}

// --- Resume -----------------------------------------------------------------------------

TEST_F(TickTest, ResumeGapRule) {
  struct Case {
    const char* name;
    std::optional<Millis> previous;
    bool marks;
  };
  // A gap of more than 120000 ms between ticks marks a resume, and so does a clock that went
  // backwards. A gap of exactly 120000 ms does not, and neither does a first tick. In the last
  // case kT0 minus the smallest Millis overflows 64 bits, and the tick still counts it as a gap.
  const Case cases[] = {
      {"first tick", std::nullopt, false},
      {"120000 ms", kT0 - 120000, false},
      {"120001 ms", kT0 - 120001, true},
      {"clock moved back 1 ms", kT0 + 1, true},
      {"difference beyond 64 bits", std::numeric_limits<Millis>::min(), true},
  };
  add_task("a", "in_progress");
  // The next stage is a day away, so the only notice a tick can give here is the resume offer.
  arm("a", 0, kT0 + kDay);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM session_state");
    exec("DELETE FROM reminder_events");
    // The pending flag is cleared before each case, so any offer comes from this tick's own gap.
    store().resume_pending = false;
    store().last_tick_at = c.previous;

    auto notices = reminder_tick(store(), kT0);
    ASSERT_TRUE(notices) << notices.error();
    EXPECT_EQ(store().last_tick_at, kT0);
    EXPECT_EQ(value("SELECT value FROM session_state WHERE key = 'last_resume_at'"),
              c.marks ? std::to_string(kT0) : "none");
    ASSERT_EQ(notices->size(), c.marks ? 1u : 0u);
    if (c.marks) {
      EXPECT_EQ(notices->front().kind, "resume");
      EXPECT_EQ(store().resume_task_id, "a");
    }
  }
}

TEST_F(TickTest, ResumeOfferRestartsTheEscalationAtStageZero) {
  add_task("a", "in_progress");
  const Millis planned = kT0 + 40 * kMinute;
  arm("a", 3, planned);
  // mark_resume sets resume_pending directly, as a gap would.
  ASSERT_TRUE(mark_resume(store(), kT0));
  ASSERT_TRUE(store().resume_pending);

  // The offer replaces the planned stage of the task in progress. The escalation restarts at stage
  // 0 with the 7-minute delay counted from the emitting tick, not from the planned time.
  Notice notice = emit_at(kT0 + 1000);
  EXPECT_EQ(notice.kind, "resume");
  EXPECT_EQ(notice.message, "Tu veux reprendre « Titre a » ?");
  EXPECT_FALSE(store().resume_pending);
  EXPECT_EQ(store().resume_task_id, "a"); // only the offer's reminder is done with
  // Scheduled at the planned time although it lies in the future.
  EXPECT_EQ(value("SELECT scheduled_at FROM reminder_events WHERE id = " + q(notice.id)),
            std::to_string(planned));
  EXPECT_EQ(value("SELECT stage FROM reminder_state"), "0");
  EXPECT_EQ(value("SELECT next_due_at FROM reminder_state"),
            std::to_string(kT0 + 1000 + 7 * kMinute));

  expect_silent_at(kT0 + 1000 + 7 * kMinute - 1);
  EXPECT_EQ(emit_at(kT0 + 1000 + 7 * kMinute).kind, "stage_1");
}

TEST_F(TickTest, ResumeFlagWaitsWhileNothingCanBeOffered) {
  add_task("a", "in_progress");
  arm("a", 0, std::nullopt); // closed escalation
  store().resume_pending = true;
  // With nothing planned there is nothing to offer, so the flag stays set rather than being spent.
  expect_silent_at(kT0);
  EXPECT_TRUE(store().resume_pending);

  // A closed gate keeps it as well, and the offer comes once the gate opens.
  exec("UPDATE reminder_state SET next_due_at = " + std::to_string(kT0 + kDay));
  prefs_.reminders_enabled = false;
  save_prefs();
  // Turning reminders off closes the gate, and the flag waits through the silent tick.
  expect_silent_at(kT0 + 5000);
  EXPECT_TRUE(store().resume_pending);
  prefs_.reminders_enabled = true;
  save_prefs();
  // Once reminders are back on, the offer goes out and spends the flag.
  EXPECT_EQ(emit_at(kT0 + 10000).kind, "resume");
  EXPECT_FALSE(store().resume_pending);
}

TEST_F(TickTest, AnyEmittingTickClearsTheResumeFlag) {
  add_task("a", "in_progress");
  arm("a", 0, std::nullopt);
  // Task d is due at kT0, inside the 15-minute lead.
  add_task("d", "todo", kT0);
  store().resume_pending = true;
  // A deadline goes out, not a resume offer, and the flag is still cleared: any emitted reminder
  // spends it.
  EXPECT_EQ(emit_at(kT0).kind, "deadline");
  EXPECT_FALSE(store().resume_pending);
}

TEST_F(TickTest, ResumeGapWithoutTaskInProgressClearsTheOffer) {
  // A stale offer for an id that has no task row, after a 10-minute gap since the last tick.
  store().resume_task_id = "gone";
  store().resume_pending = true;
  store().last_tick_at = kT0 - 10 * kMinute;
  auto notices = reminder_tick(store(), kT0);
  ASSERT_TRUE(notices) << notices.error();
  // With no task in progress there is no resume notice, and both the pending flag and the offered
  // task id are cleared.
  EXPECT_TRUE(notices->empty());
  EXPECT_FALSE(store().resume_pending);
  EXPECT_FALSE(store().resume_task_id);
}

// --- Gates and the daily limit ------------------------------------------------------------

TEST_F(TickTest, GatesHoldBackADueReminder) {
  add_task("a", "in_progress");
  // Due a minute ago, so the tick emits unless a gate holds it back.
  arm("a", 0, kT0 - kMinute);
  const Preferences base = prefs_;
  struct Case {
    const char* name;
    void (*change)(Preferences&);
    Millis now;
    bool emits;
  };
  // kT0 is 12:00 local; 21:00 UTC is 22:00 local.
  const Millis local_22h = kT0 + 10 * 60 * kMinute;
  // Hyperfocus blocks while now is earlier than hyperfocus_until. It still blocks 1 ms before that
  // time, and no longer blocks at that time or after.
  const Case cases[] = {
      {"onboarding not done", [](Preferences& p) { p.onboarding_done = false; }, kT0, false},
      {"reminders off", [](Preferences& p) { p.reminders_enabled = false; }, kT0, false},
      {"quiet 22 to 8 at 22:00 local",
       [](Preferences& p) {
         // The quiet hours 22 to 8 wrap past midnight. 22:00 local is already quiet and 21:59 is
         // not, so the start hour counts as quiet.
         p.quiet_start = 22;
         p.quiet_end = 8;
       },
       local_22h, false},
      {"quiet 22 to 8 at 21:59 local",
       [](Preferences& p) {
         p.quiet_start = 22;
         p.quiet_end = 8;
       },
       local_22h - kMinute, true},
      {"hyperfocus ends 1 ms later", [](Preferences& p) { p.hyperfocus_until = kT0 + 1; }, kT0,
       false},
      {"hyperfocus ends now", [](Preferences& p) { p.hyperfocus_until = kT0; }, kT0, true},
      {"hyperfocus over", [](Preferences& p) { p.hyperfocus_until = kT0 - kDay; }, kT0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM reminder_events");
    // Each case restarts at stage 0, due a minute ago, because emitting cases move the stage and
    // its due time forward.
    exec("UPDATE reminder_state SET stage = 0, next_due_at = " + std::to_string(kT0 - kMinute));
    prefs_ = base;
    c.change(prefs_);
    save_prefs();
    auto notices = tick_at(c.now);
    ASSERT_TRUE(notices) << notices.error();
    EXPECT_EQ(notices->size(), c.emits ? 1u : 0u);
    EXPECT_EQ(event_count(), c.emits ? "1" : "0");
    if (!c.emits) {
      // The due reminder waits untouched.
      EXPECT_EQ(value("SELECT stage FROM reminder_state"), "0");
    }
  }
}

TEST_F(TickTest, DailyLimitCountsEveryKindButCoalescedWhateverTheResponse) {
  prefs_.daily_limit = 1;
  save_prefs();
  add_task("a", "in_progress");
  arm("a", 0, kT0 - kMinute);
  add_task("b", "todo");

  // Coalesced events do not count toward the limit, whether open or answered, and neither do
  // events with another day_key.
  add_event("c1", "b", "coalesced", kT0 - 2 * kMinute, std::nullopt, kToday);
  add_event("c2", "b", "coalesced", kT0 - 2 * kMinute, std::string("done"), kToday);
  add_event("old", "b", "stage_1", kT0 - kDay, std::string("done"), "2026-03-09");
  auto counted = count_events_today(db(), kToday);
  ASSERT_TRUE(counted);
  EXPECT_EQ(*counted, 0);

  // An answered stage event today does count, whatever its response.
  add_event("s1", "b", "stage_1", kT0 - 2 * kMinute, std::string("interaction"), kToday);
  counted = count_events_today(db(), kToday);
  ASSERT_TRUE(counted);
  EXPECT_EQ(*counted, 1);

  // s1 already uses up the limit of 1, so the due stage reminder waits: the stage stays 0 and the
  // event count stays at 4.
  expect_silent_at(kT0);
  EXPECT_EQ(value("SELECT stage FROM reminder_state"), "0");
  EXPECT_EQ(event_count(), "4");
}

TEST_F(TickTest, DailyLimitFollowsTheLocalDay) {
  prefs_.daily_limit = 2;
  save_prefs();
  add_task("a", "in_progress");
  // Due two hours before local midnight, at 22:00 local.
  arm("a", 0, kLocalMidnight - 2 * 60 * kMinute);
  // Two reminders late in the local day use up the limit.
  emit_at(kLocalMidnight - 2 * 60 * kMinute);
  // The second reminder comes 3 minutes later, which is the delay after stage 1.
  emit_at(kLocalMidnight - 2 * 60 * kMinute + 3 * kMinute);
  // Stage 2 is due 5 minutes after the second reminder, but the limit of 2 is used up until the
  // local day ends.
  expect_silent_at(kLocalMidnight - 1);
  // 23:00 UTC is already the next local day.
  Notice next = emit_at(kLocalMidnight);
  // The held-back reminder goes out at the first instant of the new local day, as stage_3, and
  // carries the new date as its day_key.
  EXPECT_EQ(next.kind, "stage_3");
  EXPECT_EQ(value("SELECT day_key FROM reminder_events WHERE id = " + q(next.id)), "2026-03-11");
}

TEST_F(TickTest, DueDatesStayUnrecordedWhileTheLimitIsReached) {
  prefs_.daily_limit = 1;
  save_prefs();
  // Due in 5 minutes, inside the 15-minute lead.
  add_task("d", "todo", kT0 + 5 * kMinute);
  add_event("s1", "d", "stage_1", kT0 - kMinute, std::string("done"), kToday);
  expect_silent_at(kT0);
  // A due date held back by the limit is not stamped as notified, so it is tried again later.
  EXPECT_EQ(value("SELECT deadline_notified_at FROM tasks WHERE id = 'd'"), "NULL");

  // A day later the count is back under the limit. The deadline goes out and is stamped with that
  // tick's time.
  Notice next_day = emit_at(kT0 + kDay);
  EXPECT_EQ(next_day.kind, "deadline");
  EXPECT_EQ(value("SELECT deadline_notified_at FROM tasks WHERE id = 'd'"),
            std::to_string(kT0 + kDay));
}

// --- Due dates ------------------------------------------------------------------------------

TEST_F(TickTest, DueDatesWithinTheLeadTimeAreRecordedOnceAndCoalesced) {
  const Millis due = kT0 + 10 * kMinute; // lead 15 min
  add_task("b", "todo", due);
  add_task("a", "paused", due);
  add_task("early", "todo", kT0 - kDay); // already past: also recorded now
  // "edge" is exactly 15 minutes ahead and counts as inside the lead. "later" is 1 ms beyond it
  // and waits.
  add_task("edge", "todo", kT0 + 15 * kMinute);
  add_task("later", "todo", kT0 + 15 * kMinute + 1);
  // Done tasks and tasks already stamped as notified are skipped.
  add_task("finished", "done", kT0);
  add_task("known", "todo", kT0, kT0 - kMinute);

  // The earliest due date is emitted as the deadline. The other due dates in range become
  // coalesced events, and all four are stamped with kT0.
  Notice notice = emit_at(kT0);
  // The earliest due date wins.
  EXPECT_EQ(notice.kind, "deadline");
  EXPECT_EQ(notice.task_id, "early");
  EXPECT_EQ(notice.message,
            "Une échéance est prévue pour « Titre early ». Tu souhaites la regarder ?");
  // scheduled_at is the due time minus the lead, here kT0 - kDay - 15 min.
  EXPECT_EQ(value("SELECT scheduled_at FROM reminder_events WHERE id = " + q(notice.id)),
            std::to_string(kT0 - kDay - 15 * kMinute));

  EXPECT_EQ(column("SELECT id FROM tasks WHERE deadline_notified_at = " + std::to_string(kT0) +
                   " ORDER BY id"),
            (std::vector<std::string>{"a", "b", "early", "edge"}));
  EXPECT_EQ(column("SELECT task_id || ' ' || scheduled_at FROM reminder_events "
                   "WHERE kind = 'coalesced' ORDER BY scheduled_at, task_id"),
            (std::vector<std::string>{"a " + std::to_string(due), "b " + std::to_string(due),
                                      "edge " + std::to_string(kT0 + 15 * kMinute)}));
  // Four events are open: the deadline and three coalesced ones.
  EXPECT_EQ(value("SELECT count(*) FROM reminder_events WHERE response IS NULL"), "4");
  auto counted = count_events_today(db(), kToday);
  ASSERT_TRUE(counted);
  // Only the deadline counts toward today's limit.
  EXPECT_EQ(*counted, 1);

  // Each due date is recorded once; the one just outside the lead time comes in its turn.
  expect_silent_at(kT0);
  // At kT0 + 1, the due time of "later" (kT0 + 15 min + 1) falls inside the lead, so it goes out
  // on its own.
  Notice later = emit_at(kT0 + 1);
  EXPECT_EQ(later.task_id, "later");
  EXPECT_EQ(event_count(), "5");
}

// On equal due times the smaller id string wins, and the other task's due date is coalesced.
TEST_F(TickTest, EqualDueDatesAreBrokenByTheSmallerId) {
  const Millis due = kT0 + 10 * kMinute;
  add_task("task-2", "todo", due);
  add_task("task-1", "todo", due);
  Notice notice = emit_at(kT0);
  EXPECT_EQ(notice.task_id, "task-1");
  EXPECT_EQ(value("SELECT kind FROM reminder_events WHERE task_id = 'task-2'"), "coalesced");
}

TEST_F(TickTest, StageReminderWinsAndItsOwnDueDateIsCoalesced) {
  add_task("a", "in_progress", kT0 + 5 * kMinute);
  // Stage 1 is due 1 ms before kT0.
  arm("a", 1, kT0 - 1);
  add_task("b", "todo", kT0 + 5 * kMinute);

  // A due stage reminder wins over due dates. a's stage_2 goes out, and both due dates, a's own
  // included, are recorded as coalesced events.
  Notice notice = emit_at(kT0);
  EXPECT_EQ(notice.kind, "stage_2");
  EXPECT_EQ(notice.task_id, "a");
  EXPECT_EQ(column("SELECT task_id || ' ' || kind FROM reminder_events ORDER BY task_id, kind"),
            (std::vector<std::string>{"a coalesced", "a stage_2", "b coalesced"}));
  EXPECT_EQ(value("SELECT count(*) FROM reminder_events WHERE response IS NULL"), "3");
  // Both tasks are stamped as notified at kT0.
  EXPECT_EQ(value("SELECT count(*) FROM tasks WHERE deadline_notified_at = " + std::to_string(kT0)),
            "2");
}

TEST_F(TickTest, DeadlineWaitsBehindAPlannedStageReminder) {
  add_task("a", "in_progress");
  // A stage reminder planned for a day later does not hold back a due deadline. The deadline goes
  // out and the stage plan is left unchanged.
  arm("a", 0, kT0 + kDay);
  add_task("d", "todo", kT0);
  EXPECT_EQ(emit_at(kT0).kind, "deadline");
  EXPECT_EQ(value("SELECT stage || ' ' || next_due_at FROM reminder_state"),
            "0 " + std::to_string(kT0 + kDay));
}

// --- Supersede and privacy ---------------------------------------------------------------

TEST_F(TickTest, NewReminderSupersedesOnlyTheOpenEventsOfItsTask) {
  add_task("a", "in_progress");
  arm("a", 0, kT0);
  add_task("b", "todo");
  add_event("a-open-stage", "a", "stage_3", kT0 - 3 * kDay, std::nullopt, "2026-03-07");
  add_event("a-open-coalesced", "a", "coalesced", kT0 - kMinute, std::nullopt, kToday);
  add_event("a-answered", "a", "stage_1", kT0 - 2 * kMinute, std::string("dismissed"), kToday);
  add_event("b-open", "b", "deadline", kT0 - kMinute, std::nullopt, kToday);

  // Only a's open events are superseded, whatever their kind or day. a's answered event keeps its
  // response, and b's open event stays open.
  Notice notice = emit_at(kT0);
  EXPECT_EQ(column("SELECT id || ' ' || coalesce(response, 'open') FROM reminder_events "
                   "ORDER BY emitted_at, id"),
            (std::vector<std::string>{"a-open-stage superseded", "a-answered dismissed",
                                      "a-open-coalesced superseded", "b-open open",
                                      notice.id + " open"}));
}

TEST_F(TickTest, PrivacyModeKeepsTheTitleOutOfTheNotice) {
  // Privacy mode takes the title out of the notice, while the stored event still names the task
  // and the kind.
  prefs_.privacy_mode = true;
  save_prefs();
  add_task("a", "in_progress");
  arm("a", 0, kT0);
  Notice notice = emit_at(kT0);
  EXPECT_FALSE(notice.task_title.has_value());
  EXPECT_EQ(notice.message, "Une tâche attend votre attention dans Vantoli.");
  EXPECT_EQ(notice.kind, "stage_1");
  EXPECT_EQ(value("SELECT task_id || ' ' || kind FROM reminder_events"), "a stage_1");
}

// --- Daily purge ----------------------------------------------------------------------------

TEST_F(TickTest, PurgeRemovesOldAnsweredEventsOncePerDayEvenWithRemindersOff) {
  prefs_.reminders_enabled = false;
  save_prefs();
  add_task("a", "todo");
  // Answered events emitted before this cutoff are deleted. An event exactly at the cutoff stays,
  // and open events stay however old they are.
  const Millis cutoff = kT0 - 30 * kDay;
  add_event("too-old", "a", "stage_1", cutoff - 1, std::string("done"), "2026-02-08");
  add_event("exactly-30-days", "a", "stage_1", cutoff, std::string("done"), "2026-02-08");
  add_event("old-but-open", "a", "stage_1", cutoff - kDay, std::nullopt, "2026-02-07");

  // The purge runs even with reminders off, and last_purge_day_key records the day it ran.
  expect_silent_at(kT0);
  EXPECT_EQ(store().last_purge_day_key, kToday);
  EXPECT_EQ(column("SELECT id FROM reminder_events ORDER BY id"),
            (std::vector<std::string>{"exactly-30-days", "old-but-open"}));

  // Later the same day, no second purge.
  add_event("late", "a", "stage_1", cutoff - kDay, std::string("done"), "2026-02-07");
  // "late" is answered and older than the cutoff, yet it survives this tick, leaving three events.
  expect_silent_at(kT0 + 60 * kMinute);
  EXPECT_EQ(event_count(), "3");

  // The next local day purges again.
  expect_silent_at(kLocalMidnight);
  // The new day's cutoff moves past "exactly-30-days" and "late", so both are removed.
  EXPECT_EQ(store().last_purge_day_key, "2026-03-11");
  EXPECT_EQ(column("SELECT id FROM reminder_events ORDER BY id"),
            (std::vector<std::string>{"old-but-open"}));
}

TEST_F(TickTest, FailedPurgeIsTriedAgainAtTheNextTick) {
  add_task("a", "todo");
  add_event("old", "a", "stage_1", kT0 - 31 * kDay, std::string("done"), "2026-02-07");
  // The trigger makes every delete fail, so the purge fails.
  exec("CREATE TRIGGER refuse BEFORE DELETE ON reminder_events "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto failed = tick_at(kT0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), kDatabaseUnavailable);
  // A failed purge leaves last_purge_day_key unset, so the next tick tries again. last_tick_at
  // still moves to this tick.
  EXPECT_FALSE(store().last_purge_day_key);
  EXPECT_EQ(store().last_tick_at, kT0);

  exec("DROP TRIGGER refuse");
  expect_silent_at(kT0 + 5000);
  EXPECT_EQ(store().last_purge_day_key, kToday);
  EXPECT_EQ(event_count(), "0");
}

// --- Failures -------------------------------------------------------------------------------

TEST_F(TickTest, FailureInsideTheTransactionLeavesNothingAndKeepsTheOffer) {
  // Task a is due at kT0, inside the lead, so the tick also stamps its due date; its stage is
  // planned a day away.
  add_task("a", "in_progress", kT0);
  arm("a", 2, kT0 + kDay);
  add_event("open", "a", "stage_2", kT0 - kMinute, std::nullopt, kToday);
  // With an offer pending, the tick would emit a resume notice, supersede the open stage_2 event
  // and restart the stage.
  store().resume_pending = true;
  // The last write of the tick fails, after the event, the supersede and the escalation.
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF deadline_notified_at ON tasks "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");

  auto failed = tick_at(kT0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), kDatabaseUnavailable);
  // After the rollback the offer is still pending, the old event is still open, the state is
  // unchanged and nothing is stamped.
  EXPECT_TRUE(store().resume_pending);
  EXPECT_EQ(column("SELECT id || ' ' || coalesce(response, 'open') FROM reminder_events"),
            (std::vector<std::string>{"open open"}));
  EXPECT_EQ(value("SELECT stage || ' ' || next_due_at || ' ' || coalesce(last_sent_at, '-') "
                  "FROM reminder_state"),
            "2 " + std::to_string(kT0 + kDay) + " -");
  EXPECT_EQ(value("SELECT deadline_notified_at FROM tasks"), "NULL");
  // Autocommit at 1 shows that no transaction was left open.
  EXPECT_EQ(sqlite3_get_autocommit(db()), 1);

  exec("DROP TRIGGER refuse");
  // Once the trigger is gone, the same rows produce the resume offer.
  EXPECT_EQ(emit_at(kT0 + 5000).kind, "resume");
}

TEST_F(TickTest, PreferencesThatCannotBeLoadedEndTheTickWithTheirMessage) {
  add_task("a", "in_progress");
  arm("a", 0, kT0);
  // Text that is not JSON gives the unreadable-settings message.
  exec("UPDATE preferences SET value = 'pas du json'");
  auto unreadable = tick_at(kT0);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), kSettingsUnreadable);

  // Readable but out of bounds: the validation message.
  exec("DELETE FROM preferences");
  // These settings differ from the fixture's only in dailyLimit 0. They parse, but fail
  // validation.
  exec("INSERT INTO preferences (key, value, updated_at) VALUES ('settings', "
       "'{\"theme\":\"system\",\"fontScale\":1.0,\"dyslexiaFont\":false,\"calmMode\":false,"
       "\"remindersEnabled\":true,\"notificationsEnabled\":false,\"reminderMinutes\":[7,3,5,11],"
       "\"dailyLimit\":0,\"hyperfocusUntil\":null,\"privacyMode\":false,\"quietStart\":0,"
       "\"quietEnd\":0,\"deadlineLeadMinutes\":15,\"onboardingDone\":true,"
       "\"optionalWindow\":false,\"keepReminderBanner\":true}', 0)");
  auto invalid = tick_at(kT0);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), kSettingsInvalid);
  // Both preference errors end the tick before it writes events or runs the purge.
  EXPECT_EQ(event_count(), "0");
  EXPECT_FALSE(store().last_purge_day_key);
}

TEST_F(TickTest, CandidatesAndKinds) {
  // The row fields are id, title, stage and due time. Stage 2 gives stage_3, or resume when the
  // flag is set, and both keep the due time as scheduled_at.
  const StageRow row{"t", "Titre", 2, kT0};
  const ReminderCandidate stage = stage_candidate(false, row);
  EXPECT_EQ(stage.kind, "stage_3");
  EXPECT_EQ(stage.scheduled_at, kT0);
  const ReminderCandidate resume = stage_candidate(true, row);
  EXPECT_EQ(resume.kind, "resume");
  EXPECT_EQ(resume.scheduled_at, kT0);
  EXPECT_EQ(resume.task_id, "t");
  EXPECT_EQ(resume.title, "Titre");

  // A deadline is scheduled its lead in minutes before the due time: kT0 - 15 min.
  const ReminderCandidate deadline = deadline_candidate(15, DeadlineRow{"d", "D", kT0});
  EXPECT_EQ(deadline.kind, "deadline");
  EXPECT_EQ(deadline.scheduled_at, kT0 - 15 * kMinute);
  EXPECT_EQ(stage_kind(4), "stage_4");
}

} // namespace
} // namespace vantoli
