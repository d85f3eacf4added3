// The reminder window is closed once, however many closes the program asks for while one is
// on its way: "Ouvrir Vantoli" in it closes it and asks once more, and unticking its option
// closes it after the change and again when the preferences are applied. Neither may touch a
// window already gone (GLib would say so on the standard error, which the harness reads).

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ownFolders, startedTask } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { Database, databasePath, literal } from "../lib/database.mjs";
import { windowsByName } from "../lib/desktop.mjs";
import { screenOf } from "../lib/screen.mjs";
import { programWindow } from "../lib/windows.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

ownFolders("reminder-window", { make: !skip });

const TITLE = "Vantoli — un rappel";
const OPTION = "Autoriser une fenêtre discrète au troisième rappel";
const database = new Database(databasePath(process.env.XDG_DATA_HOME));

let program;
let taskId;

before(async () => {
  if (skip) return;
  program = await startProgram({ binary });
  const { preferences } = await program.call("get_snapshot");
  await program.call("save_preferences", {
    preferences: {
      ...preferences,
      onboardingDone: true,
      remindersEnabled: true,
      optionalWindow: true,
      privacyMode: false,
      calmMode: false,
      theme: "light",
      notificationsEnabled: false,
      quietStart: 0,
      quietEnd: 0,
    },
  });
  taskId = (await startedTask(program, "Trier le courrier")).id;
});

after(async () => {
  await program?.stop();
});

// Talks to the main window, or to the reminder window (its page has ?reminder=1).
async function use(reminder) {
  await waitFor(
    async () => {
      for (const handle of await program.driver.getAllWindowHandles()) {
        await program.driver.switchTo().window(handle);
        const search = await program.driver.executeScript("return window.location.search;");
        if ((search === "?reminder=1") === reminder) {
          return true;
        }
      }
      return false;
    },
    { what: reminder ? "the reminder window" : "the main window" },
  );
}

// The next reminder is the third and due now: the reminder service opens the window.
async function openReminderWindow() {
  await use(false);
  await database.query(
    "UPDATE reminder_state SET stage = 2, next_due_at = 0, snooze_until = NULL " +
      `WHERE task_id = ${literal(taskId)}`,
  );
  await programWindow(TITLE, { timeout: 20000 });
  await use(true);
  await program.waitForBridge();
}

async function reminderWindowGone() {
  await waitFor(async () => (await windowsByName(`^${TITLE}$`)).length === 0, {
    what: "the reminder window to go",
  });
  await use(false);
  // One more round trip through the main loop, so that anything it printed has arrived.
  await program.call("get_snapshot");
  assert.deepEqual(program.glibProblems(), []);
}

test("Ouvrir Vantoli in the reminder window closes it once", { skip }, async () => {
  await openReminderWindow();
  const button = await screenOf(program.driver).find("button", { name: "Ouvrir Vantoli" });
  try {
    await button.click();
  } catch (error) {
    // The window may go before the driver has its answer.
    if (error.name !== "NoSuchWindowError") throw error;
  }
  await reminderWindowGone();
});

test("unticking the reminder window's option closes the open window once", { skip }, async () => {
  await openReminderWindow();
  await use(false);
  const page = screenOf(program.driver);
  await page.click("button", { name: /Paramètres/ });
  await page.click("tab", { name: "Notifications" });
  const option = await page.find("checkbox", { name: OPTION });
  assert.equal(await option.isSelected(), true);
  await option.click();
  await reminderWindowGone();
  assert.equal((await database.preferences()).optionalWindow, false);
});
