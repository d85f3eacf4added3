// Reminders on the desktop: a due reminder of the second stage shows a notification with its
// three answer buttons; a button or the close button answers the store; a change made in the
// program withdraws the notification; a first-stage reminder is a plain notification. (A
// notification with buttons never expired on this notification server, even left alone for
// 30 s, so the rule that an expired one answers nothing is left to the unit tests.)
//
// The reminder is made due by writing its schedule into the database of the running program
// (its reminder service reads the database at every tick), so no test waits for minutes.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { monitorNotifications } from "../lib/bus.mjs";
import { startProgram } from "../lib/program.mjs";
import { run } from "../lib/processes.mjs";
import { accessibles, clickAccessible, notificationApp, waitForAccessible } from "../lib/desktop.mjs";
import { sleep, waitFor } from "../lib/wait.mjs";

const vantoli = join(process.env.VANTOLI_E2E_BUILD, "vantoli");

// A data folder of its own: the other scenarios expect an empty one.
const home = join(process.env.VANTOLI_E2E_WORK, "notifications");
process.env.XDG_DATA_HOME = join(home, "data");
process.env.XDG_CONFIG_HOME = join(home, "config");
const database = join(process.env.XDG_DATA_HOME, "org.vantoli.Vantoli", "vantoli.sqlite3");

// Markup in a title must show as itself.
const title = "Rapport <b>trimestriel</b> & co";
const secondLine = "« Toujours dessus » : prochain rappel dans 20 minutes.";

let program;
let taskId;

async function sql(statement) {
  const result = await run("sqlite3", ["-cmd", ".timeout 5000", database, statement]);
  assert.equal(result.code, 0, result.stderr);
  return result.stdout.trim();
}

async function snapshot() {
  return program.call("get_snapshot");
}

async function task() {
  return (await snapshot()).tasks.find((t) => t.id === taskId);
}

// Makes the task's next reminder the one after `stage` and due now; resolves the reminder's
// notice once the program has emitted it.
async function makeDue(stage) {
  await program.clearReceived("vantoli:reminder");
  await sql(
    `UPDATE reminder_state SET stage = ${stage}, next_due_at = 0, snooze_until = NULL ` +
      `WHERE task_id = '${taskId}'`,
  );
  const [event] = await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
  return event.payload;
}

async function showing() {
  return (await accessibles(notificationApp)).filter((e) => e.showing);
}

async function waitGone(what) {
  await waitFor(async () => !(await showing()).some((e) => e.role === "label" && e.name.includes(title)), {
    what,
  });
}

// This notification server leaves on screen a kept bubble that its program closed, and queues
// later ones behind it: such bubbles, left by earlier scenarios, are closed as a user would.
async function closeLeftoverBubbles() {
  for (let round = 0; round < 10; round++) {
    const close = (await showing()).find((e) => e.role === "push button" && e.name === "" && e.width > 0);
    if (!close) {
      return;
    }
    await clickAccessible(close);
    await sleep(700);
  }
  assert.fail("notification bubbles are still on screen");
}

before(async () => {
  await closeLeftoverBubbles();
  await mkdir(process.env.XDG_DATA_HOME, { recursive: true });
  await mkdir(process.env.XDG_CONFIG_HOME, { recursive: true });
  program = await startProgram({ binary: vantoli });
  for (const event of ["vantoli:reminder", "vantoli:native-answer", "vantoli:changed", "vantoli:service-error"]) {
    await program.listen(event);
  }
  const { preferences } = await snapshot();
  await program.call("save_preferences", {
    preferences: {
      ...preferences,
      onboardingDone: true,
      notificationsEnabled: true,
      keepReminderBanner: true,
      // No quiet hours, whatever the time of the run.
      quietStart: 0,
      quietEnd: 0,
    },
  });
  const created = await program.call("create_task", { input: { title, note: "", dueAt: null, subtasks: [] } });
  taskId = created.tasks[0].id;
  await program.call("transition_task", {
    id: taskId,
    expectedVersion: created.tasks[0].version,
    action: "start",
    confirmSwitch: false,
  });
});

after(async () => {
  await closeLeftoverBubbles().catch(() => {});
  await program?.stop();
});

test("a second-stage reminder shows its texts as they are and three answer buttons", async () => {
  const notice = await makeDue(1);
  assert.equal(notice.kind, "stage_2");
  assert.equal(notice.taskTitle, title);
  await waitForAccessible(notificationApp, { role: "push button", name: "Pause" }, { timeout: 15000 });
  const shown = await showing();
  const labels = shown.filter((e) => e.role === "label").map((e) => e.name);
  assert.ok(labels.includes(`Vantoli — ${title}`), JSON.stringify(labels));
  assert.ok(labels.includes(`Tu es toujours sur cette tâche ?\n${secondLine}`), JSON.stringify(labels));
  const buttons = shown.filter((e) => e.role === "push button" && e.name !== "");
  assert.deepEqual(
    buttons.map((e) => e.name),
    ["Toujours dessus", "Pause", "Terminée"],
  );
  // The delivery was recorded on the event.
  const metadata = JSON.parse(await sql(`SELECT metadata FROM reminder_events WHERE id = '${notice.id}'`));
  assert.equal(metadata.delivery, "accepted_by_adapter");
});

test("the Pause button pauses the task and the interface hears of it", async () => {
  await program.clearReceived("vantoli:native-answer");
  await program.clearReceived("vantoli:changed");
  const pause = await waitForAccessible(notificationApp, { role: "push button", name: "Pause" });
  await clickAccessible(pause);
  const [answer] = await program.waitForEvents("vantoli:native-answer");
  assert.equal(answer.payload, "Réponse enregistrée depuis la notification : tâche mise en pause.");
  assert.ok((await program.received("vantoli:changed")).length >= 1);
  assert.equal((await task()).status, "paused");
  assert.deepEqual((await snapshot()).notices, []);
  await waitGone("the answered notification to go");
  // The close that follows the click is no second answer.
  await sleep(500);
  assert.equal((await program.received("vantoli:native-answer")).length, 1);
  assert.deepEqual(await program.received("vantoli:service-error"), []);
});

test("the close button dismisses the reminder and leaves the task running", async () => {
  const current = await task();
  await program.call("transition_task", {
    id: taskId,
    expectedVersion: current.version,
    action: "start",
    confirmSwitch: false,
  });
  const notice = await makeDue(2);
  assert.equal(notice.kind, "stage_3");
  await program.clearReceived("vantoli:native-answer");
  const close = await waitForAccessible(notificationApp, { role: "push button", name: "" }, { timeout: 15000 });
  await clickAccessible(close);
  const [answer] = await program.waitForEvents("vantoli:native-answer");
  assert.equal(answer.payload, "Réponse enregistrée depuis la notification : rappel fermé.");
  assert.equal((await task()).status, "in_progress");
  assert.equal(await sql(`SELECT response IS NOT NULL FROM reminder_events WHERE id = '${notice.id}'`), "1");
  assert.deepEqual(await program.received("vantoli:service-error"), []);
});

test("a first-stage reminder is a plain notification, withdrawn by a change in the program", async () => {
  const notice = await makeDue(0);
  assert.equal(notice.kind, "stage_1");
  await waitForAccessible(
    notificationApp,
    { role: "label", name: "Tu es toujours sur cette tâche ?" },
    { timeout: 15000 },
  );
  const buttons = (await showing()).filter((e) => e.role === "push button" && e.name !== "");
  assert.deepEqual(buttons, []);
  await program.clearReceived("vantoli:native-answer");
  await program.call("dismiss_notice", { id: notice.id });
  await waitGone("the withdrawn notification to go");
  assert.deepEqual(await program.received("vantoli:native-answer"), []);
});

// Last: this notification server leaves a kept bubble that its program closed on screen and
// queues later ones behind it, so the close is read on the bus.
test("a kept notification withdrawn by a change is closed by the program, not answered", async () => {
  const monitor = await monitorNotifications();
  try {
    const notice = await makeDue(1);
    await waitForAccessible(notificationApp, { role: "push button", name: "Pause" }, { timeout: 15000 });
    const [call] = monitor.notifyCalls(`"Vantoli — ${title}"`);
    assert.ok(call, "no Notify call seen");
    // Kept on screen until acted upon.
    assert.match(call, /string "urgency"\s+variant\s+byte 2/);
    assert.match(call, /\s+int32 0\s*$/);
    await program.clearReceived("vantoli:native-answer");
    await program.call("acknowledge_reminder", { taskId, minutes: 20 });
    await waitFor(() => monitor.closedSignals().find((s) => s.reason === 3), {
      what: "the server to report a close by the program",
    });
    await sleep(500);
    assert.deepEqual(await program.received("vantoli:native-answer"), []);
    assert.deepEqual(await program.received("vantoli:service-error"), []);
    // Answered by the acknowledgement (the task runs on), not by the notification.
    assert.equal(
      await sql(`SELECT response FROM reminder_events WHERE id = '${notice.id}'`),
      "interaction",
    );
  } finally {
    await monitor.stop();
  }
});
