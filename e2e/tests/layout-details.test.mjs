// The stacked navigation band at the minimum size, the settings' save row, and the reminder
// window at its own size with a large text and the dyslexia font.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { programBinary } from "../lib/program.mjs";
import { run } from "../lib/processes.mjs";
import { screenOf } from "../lib/screen.mjs";
import { waitFor } from "../lib/wait.mjs";
import { startLayoutProgram, useLook, useSize, useWindow } from "../lib/layout.mjs";

const skip = programBinary() ? false : "the vantoli program is not built";
let program;
let page;
let taskId;
let database;

before(async () => {
  if (skip) return;
  ({ program, taskId, database } = await startLayoutProgram("layout-details"));
  page = screenOf(program.driver);
  await program.listen("vantoli:reminder");
});

after(async () => {
  await program?.stop();
});

test("the stacked band: 0.6rem sides, and back to its start on Maintenant", { skip }, async () => {
  await useSize(program, 640, 540);
  await useLook(program, { theme: "light", fontScale: 1.25, dyslexiaFont: false });
  const driver = program.driver;
  assert.equal(await driver.executeScript("return document.documentElement.dataset.layout;"), "stacked");
  const band = await driver.executeScript(`
    const style = getComputedStyle(document.querySelector('.sidebar'));
    return [style.paddingLeft, style.paddingRight];`);
  // 0.6rem at a 20 px root font.
  assert.deepEqual(band, ["12px", "12px"]);

  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: "Paramètres" });
  const scrolled = await driver.executeScript("return document.querySelector('nav').scrollLeft;");
  assert.ok(scrolled > 0, `the row scrolled to show Paramètres (${scrolled})`);
  await nav.click("button", { name: "Maintenant" });
  await waitFor(() => driver.executeScript("return document.querySelector('nav').scrollLeft === 0;"), {
    what: "the row back at its start",
  });

  // The save row stands apart from the form, as the form's own parts do from each other.
  await nav.click("button", { name: "Paramètres" });
  const gap = await driver.executeScript(`
    const form = document.querySelector('.settings-form').getBoundingClientRect();
    const row = document.querySelector('.save-row').getBoundingClientRect();
    return row.top - form.bottom;`);
  assert.ok(gap >= 20, `the save row is 1rem below the form (${gap} px)`);
});

// Saves the look, then makes the third reminder due: the reminder window opens at its own
// size with that look (every change closes it, so each look gets a window of its own).
async function reminderWindowWith(look) {
  await useWindow(program, "");
  const { preferences } = await program.call("get_snapshot");
  await program.call("save_preferences", {
    preferences: {
      ...preferences,
      ...look,
      optionalWindow: true,
      notificationsEnabled: false,
      calmMode: false,
      privacyMode: false,
    },
  });
  await program.clearReceived("vantoli:reminder");
  const sql = `UPDATE reminder_state SET stage = 2, next_due_at = 0, snooze_until = NULL WHERE task_id = '${taskId}'`;
  const result = await run("sqlite3", ["-cmd", ".timeout 5000", database, sql]);
  assert.equal(result.code, 0, result.stderr);
  const [event] = await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
  assert.equal(event.payload.kind, "stage_3");
  await useWindow(program, "?reminder=1");
  const driver = program.driver;
  await waitFor(
    () =>
      driver.executeScript(
        "return document.documentElement.style.getPropertyValue('--font-scale') === String(arguments[0]);",
        look.fontScale,
      ),
    { what: "the reminder window with its look" },
  );
  await screenOf(driver).find("button", { name: "Toujours dessus" });
  return driver.executeScript(`
    const open = Array.from(document.querySelectorAll('button')).find((b) => b.textContent === 'Ouvrir Vantoli');
    open.scrollIntoView({ block: 'end' });
    const box = open.getBoundingClientRect();
    return { size: [innerWidth, innerHeight], fits: document.documentElement.scrollHeight <= innerHeight,
      reachable: box.top >= 0 && box.bottom <= innerHeight };`);
}

test("the reminder window fits at scale 1.25 with the dyslexia font, and scrolls beyond", { skip }, async () => {
  await useSize(program, 1100, 780);
  const look = { theme: "light", dyslexiaFont: true };
  assert.deepEqual(await reminderWindowWith({ ...look, fontScale: 1.25 }), {
    size: [520, 520],
    fits: true,
    reachable: true,
  });
  // Larger still, the page scrolls and its last button can be brought into view.
  const at150 = await reminderWindowWith({ ...look, fontScale: 1.5 });
  assert.equal(at150.reachable, true);
  await useWindow(program, "");
});
