// A launch at login: with a tray, the program starts with its main window hidden, and the tray
// brings it forward. Started without the WebDriver, whose session would show the window.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { startGroup, stopGroup, run } from "../lib/processes.mjs";
import {
  clickAccessible,
  clickWindow,
  isViewable,
  waitForAccessible,
  windowsByClassname,
} from "../lib/desktop.mjs";
import { appClass } from "../lib/windows.mjs";
import { sleep, waitFor, within } from "../lib/wait.mjs";

const vantoli = join(process.env.VANTOLI_E2E_BUILD, "vantoli");

let child;
let stderr;
after(async () => {
  await stopGroup(child);
  if (stderr) {
    assertNoGlibProblems(stderr.text);
  }
});

// The program's windows titled "Vantoli", shown or not.
async function mainWindows() {
  const found = await run("xdotool", ["search", "--classname", appClass]);
  const chosen = [];
  for (const id of found.stdout.split("\n").filter(Boolean)) {
    const name = await run("xdotool", ["getwindowname", id]);
    if (name.stdout.replace(/\n$/, "") === "Vantoli") {
      chosen.push(id);
    }
  }
  return chosen;
}

async function anyViewable(windows) {
  for (const window of windows) {
    if (await isViewable(window)) {
      return true;
    }
  }
  return false;
}

test("a launch with --autostart keeps the main window hidden and the tray shows it", async () => {
  const env = { ...process.env };
  delete env.WEBKIT_INSPECTOR_SERVER;
  child = startGroup(vantoli, ["--autostart"], {
    stdio: ["ignore", "ignore", "pipe"],
    env: checkedEnv(env),
  });
  stderr = collectStderr(child);
  const tray = await waitFor(async () => (await windowsByClassname("^vantoli-tray$"))[0], {
    what: "the tray icon",
  });
  const windows = await waitFor(async () => {
    const found = await mainWindows();
    return found.length > 0 ? found : null;
  }, { what: "the main window to exist" });
  // Long enough for a window presented at the end of the start to be on screen.
  await sleep(1000);
  assert.equal(await anyViewable(windows), false);
  await clickWindow(tray, 1);
  // A window never shown may get its X window only now.
  await waitFor(async () => anyViewable(await mainWindows()), { what: "the main window on screen" });
});

test("the quit item of the tray menu ends the program with code 0", async () => {
  const tray = (await windowsByClassname("^vantoli-tray$"))[0];
  await clickWindow(tray, 3);
  const item = await waitForAccessible("org.vantoli.Vantoli", {
    role: "menu item",
    name: "Quitter Vantoli",
  });
  await clickAccessible(item);
  const ended = await within(child.exited, 10000, "the program to end");
  assert.deepEqual(ended, { code: 0, signal: null });
});
