// The program's windows under xfwm4: an open dialog at 640x540 (the sidebar scrolls) has nothing
// drawn over it and its backdrop (the sidebar's scroll bar included), as the screen shows it;
// the reminder window writes nothing to local storage.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { scenarioEnv, startedTask } from "../lib/folders.mjs";
import { useLook, useSize, useWindow } from "../lib/layout.mjs";
import { programBinary, startProgram } from "../lib/program.mjs";
import { run } from "../lib/processes.mjs";
import { startXfceDesktop, xfceAvailable } from "../lib/xfce.mjs";
import { waitFor } from "../lib/wait.mjs";

const skip = !programBinary() || !xfceAvailable() ? "needs the program and the XFCE packages" : false;
const FONTS_KEY = "vantoli-font-families";

let desktop;
let program;
let database;

before(async () => {
  if (skip) return;
  desktop = await startXfceDesktop({ panel: false, server: null });
  const { env } = scenarioEnv("xfce-windows");
  program = await startProgram({ binary: programBinary(), env: { ...desktop.env, ...env } });
  database = join(env.XDG_DATA_HOME, "org.vantoli.Vantoli", "vantoli.sqlite3");
  await program.savePreferences({
    onboardingDone: true, optionalWindow: true, privacyMode: false, calmMode: false, theme: "light",
    notificationsEnabled: false, quietStart: 0, quietEnd: 0,
  });
});

after(async () => {
  await program?.stop();
  await desktop?.stop();
});

// The main window's place on the X screen.
async function mainWindowBox() {
  const ids = (await desktop.run("xdotool", ["search", "--onlyvisible", "--name", "^Vantoli$"])).stdout.split("\n").filter(Boolean);
  assert.ok(ids.length > 0, "the main window on screen");
  const out = (await desktop.run("xwininfo", ["-id", ids[0]])).stdout;
  const value = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
  return { x: value("Absolute upper-left X"), y: value("Absolute upper-left Y"), width: value("Width"), height: value("Height") };
}

const frames = () => program.driver.executeAsyncScript(
  "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));");

test("at 640x540, nothing is drawn over an open dialog and its backdrop", { skip }, async () => {
  await useWindow(program, "");
  await useSize(program, 640, 540);
  await useLook(program, { theme: "light", fontScale: 1, dyslexiaFont: false });
  // The compact sidebar scrolls at this size, so it has a scroll bar to draw.
  const sidebar = await program.driver.executeScript(
    `const s = document.querySelector('.sidebar'); const r = s.getBoundingClientRect();
     return { right: Math.round(r.right), scrolls: s.scrollHeight > s.clientHeight };`);
  assert.equal(sidebar.scrolls, true);
  await program.driver.executeScript("document.querySelector('.add-button').click();");
  const dialog = await waitFor(() => program.driver.executeScript(
    `const d = document.querySelector('dialog[open]'); if (!d) return null; const r = d.getBoundingClientRect();
     return { left: Math.ceil(r.left), right: Math.floor(r.right), top: Math.ceil(r.top), bottom: Math.floor(r.bottom) };`),
  { what: "the dialog open" });
  await frames();
  const box = await mainWindowBox();
  const open = await desktop.screenshot();

  // The backdrop darkens all it covers to at most 30 % of its colour over rgb(25 29 31): no
  // channel above 100 can come from below it.
  const bright = [];
  for (let y = 0; y < box.height; y++) {
    // The dialog with its edge.
    if (y >= dialog.top - 4 && y <= dialog.bottom + 4) continue;
    for (let x = Math.max(0, sidebar.right - 16); x <= sidebar.right + 2; x++) {
      const colour = open.at(box.x + x, box.y + y);
      const channels = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16));
      if (channels.some((c) => c > 100)) bright.push(`${x},${y} ${colour}`);
    }
  }
  assert.deepEqual(bright.slice(0, 10), []);

  // Over the dialog: the same pixels with the sidebar's scrolling turned off.
  await program.driver.executeScript("document.querySelector('.sidebar').style.overflowY = 'hidden';");
  await frames();
  const still = await desktop.screenshot();
  const changed = [];
  for (let y = dialog.top + 2; y < Math.min(dialog.bottom, box.height) - 2; y++) {
    for (let x = Math.max(dialog.left + 2, sidebar.right - 16); x <= Math.min(dialog.right - 2, sidebar.right + 2); x++) {
      if (open.at(box.x + x, box.y + y) !== still.at(box.x + x, box.y + y)) changed.push(`${x},${y}`);
    }
  }
  assert.deepEqual(changed.slice(0, 10), []);
  await program.driver.executeScript(
    "document.querySelector('.sidebar').style.overflowY = ''; document.querySelector('dialog .dialog-heading button').click();");
});

test("the reminder window writes nothing to local storage", { skip }, async () => {
  await useWindow(program, "");
  await useSize(program, 1100, 780);
  const task = await startedTask(program, "Trier le courrier");
  // What the main window kept is taken away: a window that writes it would put it back.
  await program.driver.executeScript(`localStorage.removeItem('${FONTS_KEY}');`);
  const due = await run("sqlite3", ["-cmd", ".timeout 5000", database,
    `UPDATE reminder_state SET stage = 2, next_due_at = 0, snooze_until = NULL WHERE task_id = '${task.id}'`]);
  assert.equal(due.code, 0, due.stderr);
  await useWindow(program, "?reminder=1");
  await waitFor(() => program.driver.executeScript(
    "return document.readyState === 'complete' && !!document.querySelector('.reminder-window');"),
  { timeout: 20000, what: "the reminder window drawn" });
  assert.equal(await program.driver.executeScript(`return localStorage.getItem('${FONTS_KEY}');`), null);
});
