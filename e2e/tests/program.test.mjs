// The vantoli program itself: start-up and its database, the theme of the windows, the main
// window hidden to the tray on close, brought back by the tray, a second launch and the
// quick-add shortcut, and the quit item of the tray menu.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { stat } from "node:fs/promises";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { assertNoGlibProblems, checkedEnv } from "../lib/glib.mjs";
import { startProgram } from "../lib/program.mjs";
import { run } from "../lib/processes.mjs";
import {
  accessibles,
  clickAccessible,
  clickWindow,
  isViewable,
  key,
  waitForAccessible,
  windowsByClassname,
  xdotool,
} from "../lib/desktop.mjs";
import { programWindow } from "../lib/windows.mjs";
import { sleep, waitFor } from "../lib/wait.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const vantoli = join(process.env.VANTOLI_E2E_BUILD, "vantoli");
const programApp = "org.vantoli.Vantoli";
const dataDir = join(process.env.XDG_DATA_HOME, "org.vantoli.Vantoli");
// GTK's own double-click time: the session runs no settings daemon that would change it.
const doubleClickTime = 400;

let program;
let mainWindow;
before(async () => {
  program = await startProgram({ binary: vantoli });
  mainWindow = await programWindow("Vantoli");
  await program.listen("vantoli:quick-add");
  await program.listen("vantoli:tray-unavailable");
});
after(async () => {
  await program?.stop();
});

// Our icon in the notification area: the only one, once an earlier program's icon is gone.
async function trayIcon() {
  return waitFor(
    async () => {
      const icons = await windowsByClassname("^vantoli-tray$");
      return icons.length === 1 && (await isViewable(icons[0])) ? icons[0] : null;
    },
    { what: "the tray icon in the notification area" },
  );
}

async function waitViewable(window, viewable) {
  await waitFor(async () => (await isViewable(window)) === viewable, {
    what: `the main window ${viewable ? "shown" : "hidden"}`,
  });
}

// A close request as a window manager sends it.
async function requestClose(window) {
  const result = await run("/usr/bin/python3", [join(here, "../lib/wm_close.py"), window]);
  assert.equal(result.code, 0, result.stderr);
}

test("the first start creates the database in a folder for the user alone", async () => {
  const folder = await stat(dataDir);
  assert.equal(folder.mode & 0o777, 0o700);
  const database = await stat(join(dataDir, "vantoli.sqlite3"));
  assert.ok(database.isFile());
  const snapshot = await program.call("get_snapshot");
  assert.deepEqual(snapshot.tasks, []);
  assert.equal(snapshot.preferences.theme, "system");
});

test("the web view's caches are with the user's caches; its storage stays in the data folder", async () => {
  const cache = await stat(join(process.env.XDG_CACHE_HOME, "org.vantoli.Vantoli", "webview"));
  assert.ok(cache.isDirectory());
  assert.equal(cache.mode & 0o777, 0o700);
  assert.ok((await stat(join(dataDir, "webview"))).isDirectory());
  // A backup of the data folder carries no cache.
  await assert.rejects(stat(join(dataDir, "webview", "cache")), { code: "ENOENT" });
});

async function prefersDark() {
  return program.driver.executeScript(
    "return window.matchMedia('(prefers-color-scheme: dark)').matches;",
  );
}

test("the windows follow the theme preference", async () => {
  const { preferences } = await program.call("get_snapshot");
  assert.equal(await prefersDark(), false);
  for (const [theme, dark] of [
    ["dark", true],
    ["light", false],
    ["calm", true],
    ["system", false],
  ]) {
    await program.call("save_preferences", { preferences: { ...preferences, theme } });
    await waitFor(async () => (await prefersDark()) === dark, {
      what: `prefers-color-scheme ${dark ? "dark" : "light"} for the theme ${theme}`,
    });
  }
});

test("closing the main window hides it to the tray, and a tray click brings it back", async () => {
  await trayIcon();
  let lastClick = -Infinity;
  for (let round = 0; round < 2; round++) {
    await requestClose(mainWindow);
    await waitViewable(mainWindow, false);
    // The program still runs and answers.
    assert.ok(await program.call("get_snapshot"));
    // A press this soon after the last click on the icon makes a double click, which does not
    // show the window.
    await sleep(Math.max(0, lastClick + doubleClickTime + 100 - Date.now()));
    // From outside the icon, so it sees the pointer come in.
    await xdotool("mousemove", 0, 0);
    await clickWindow(await trayIcon(), 1);
    lastClick = Date.now();
    await waitViewable(mainWindow, true);
  }
  assert.deepEqual(await program.received("vantoli:tray-unavailable"), []);
  assert.deepEqual(await program.received("vantoli:quick-add"), []);
});

test("a second launch ends at once and brings the main window forward", async () => {
  await requestClose(mainWindow);
  await waitViewable(mainWindow, false);
  const env = { ...process.env };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const second = await run(vantoli, ["--autostart"], { timeout: 15000, env: checkedEnv(env) });
  assert.equal(second.code, 0, second.stderr);
  assertNoGlibProblems(second.stderr, "the second launch");
  await waitViewable(mainWindow, true);
  assert.deepEqual(await program.received("vantoli:quick-add"), []);
});

test("the tray menu item Créer une tâche shows the main window and asks for quick add", async () => {
  await requestClose(mainWindow);
  await waitViewable(mainWindow, false);
  await program.clearReceived("vantoli:quick-add");
  await clickWindow(await trayIcon(), 3);
  const item = await waitForAccessible(programApp, { role: "menu item", name: "Créer une tâche" });
  const shown = (await accessibles(programApp)).filter((e) => e.role === "menu item" && e.showing);
  assert.deepEqual(
    shown.map((e) => e.name),
    ["Afficher Vantoli", "Créer une tâche", "Quitter Vantoli"],
  );
  await clickAccessible(item);
  await waitViewable(mainWindow, true);
  const [event] = await program.waitForEvents("vantoli:quick-add");
  // The menu closed with the choice: the keyboard is free for the shortcut.
  await waitFor(
    async () => !(await accessibles(programApp)).some((e) => e.role === "menu item" && e.showing),
    { what: "the menu to close" },
  );
  assert.equal(event.payload, null);
});

test("the quick-add shortcut shows the main window and asks for quick add once", async () => {
  await requestClose(mainWindow);
  await waitViewable(mainWindow, false);
  await program.clearReceived("vantoli:quick-add");
  await key("ctrl+shift+space");
  await waitViewable(mainWindow, true);
  await program.waitForEvents("vantoli:quick-add");
  await sleep(300);
  assert.equal((await program.received("vantoli:quick-add")).length, 1);
});

test("the tray menu item Quitter Vantoli ends the program", async () => {
  await clickWindow(await trayIcon(), 3);
  const item = await waitForAccessible(programApp, { role: "menu item", name: "Quitter Vantoli" });
  await clickAccessible(item);
  await waitFor(async () => (await windowsByClassname("^vantoli-tray$")).length === 0, {
    what: "the tray icon to go",
  });
  await waitFor(async () => !(await isViewable(mainWindow).catch(() => false)), {
    what: "the main window to go",
  });
});
