// Vantoli on a Wayland desktop (headless sway): the tray as a StatusNotifierItem on waybar,
// the platform status and close behaviour per desktop, a panel that starts after a launch at
// login, the shortcut through the GlobalShortcuts portal, and the end of the session.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { startedTask } from "../lib/folders.mjs";
import { programBinary, startProgram } from "../lib/program.mjs";
import { startWaylandDesktop, waylandAvailable } from "../lib/wayland.mjs";
import { waitFor } from "../lib/wait.mjs";

const skip = !programBinary() || !waylandAvailable() ? "needs the program and sway, waybar, mako" : false;
const app = "org.vantoli.Vantoli";
const ITEM = "org.kde.StatusNotifierItem";

let cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

async function open(desktop, { args = [], env = {} } = {}) {
  const program = await startProgram({ binary: programBinary(), args, env, user: desktop.user });
  cleanups.push(() => program.stop());
  return program;
}

async function desktopWith(options) {
  const desktop = await startWaylandDesktop(options);
  cleanups.push(() => desktop.stop());
  return desktop;
}

// The main window as sway shows it, or undefined while it is hidden.
async function mainView(desktop) {
  return (await desktop.views()).find((view) => view.title === "Vantoli");
}

async function closeMain(desktop) {
  const answer = await desktop.run("swaymsg", ['[title="^Vantoli$"]', "kill"]);
  assert.equal(answer.code, 0, answer.stderr);
}

// The bus name of the program's tray item, from the watcher's list; with `not`, one other than
// that (the item of a program that ended may linger a moment).
async function itemName(desktop, { not } = {}) {
  return waitFor(async () => {
    const names = [...(await desktop.registeredItems()).matchAll(/'(:[0-9.]+)\/StatusNotifierItem'/g)].map((m) => m[1]);
    return names.find((name) => name !== not) ?? null;
  }, { timeout: 15000, what: "the tray item to be registered" });
}

test("platform status and close behaviour on each desktop", { skip }, async () => {
  const rows = [
    { name: "Wayland with waybar", waybar: true, tray: true, shortcut: false },
    { name: "Wayland without a tray host", waybar: false, tray: false, shortcut: false },
    { name: "XWayland with waybar", waybar: true, xwayland: true, tray: true, shortcut: true },
  ];
  for (const row of rows) {
    const desktop = await desktopWith({ waybar: row.waybar, xwayland: row.xwayland });
    const env = row.xwayland ? { GDK_BACKEND: "x11" } : {};
    const program = await open(desktop, { env });
    const status = await program.call("platform_status");
    assert.equal(status.trayAvailable, row.tray, row.name);
    assert.equal(status.shortcutAvailable, row.shortcut, row.name);

    await program.listen("vantoli:tray-unavailable");
    await waitFor(() => mainView(desktop), { timeout: 10000, what: `${row.name}: the main window` });
    await closeMain(desktop);
    if (row.tray) {
      await waitFor(async () => !(await mainView(desktop)), { timeout: 10000, what: `${row.name}: the window hidden` });
    } else {
      await program.waitForEvents("vantoli:tray-unavailable");
      assert.ok(await mainView(desktop), `${row.name}: the window stays`);
    }
    await program.stop();
    await desktop.stop();
  }
});

test("a panel that starts 5 s after a launch at login still gets the tray; the window stays hidden", { skip }, async () => {
  const desktop = await desktopWith({ waybar: false });
  // Started by itself, as the session starts it (a driver would show a window of its own).
  const child = desktop.start(programBinary(), ["--autostart"], {
    env: { G_DEBUG: "fatal-criticals" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  cleanups.push(async () => assert.equal(stderr, ""));
  await waitFor(async () => (await desktop.run("gdbus", ["call", "--session", "-d", "org.freedesktop.DBus", "-o",
    "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner", app])).stdout.includes("true"),
  { timeout: 15000, what: "the program to start" });
  // The panel of a session that is still starting.
  await new Promise((resolve) => setTimeout(resolve, 5000));
  assert.equal(await mainView(desktop), undefined);
  await desktop.startWaybar();
  const name = await itemName(desktop);
  assert.equal(await mainView(desktop), undefined);
  // The tray is the way back to the window.
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.Activate`, "0", "0");
  await waitFor(() => mainView(desktop), { timeout: 10000, what: "the window shown by the tray" });
});

test("the StatusNotifierItem on waybar: properties, menu, click, and a panel that restarts", { skip }, async () => {
  const desktop = await desktopWith({ waybar: true });
  const program = await open(desktop);
  const name = await itemName(desktop);
  const get = (prop) => desktop.property(name, "/StatusNotifierItem", ITEM, prop);
  assert.equal(await get("Id"), "(<'vantoli-tray'>,)");
  assert.equal(await get("Status"), "(<'Active'>,)");
  assert.equal(await get("Menu"), "(<objectpath '/MenuBar'>,)");
  assert.match(await get("ToolTip"), /'Vantoli'/);
  // 32 x 32, A first in every pixel: the opaque green centre dot reads 0xff then its colour.
  const pixmap = await get("IconPixmap");
  assert.match(pixmap, /^\(<\[\(32, 32, \[byte /);
  const bytes = [...pixmap.matchAll(/0x([0-9a-f]{2})/g)].map((m) => parseInt(m[1], 16));
  assert.equal(bytes.length, 32 * 32 * 4);

  const layout = await desktop.call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]");
  const labels = [...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1]);
  assert.deepEqual(labels, ["Afficher Vantoli", "Créer une tâche", "Quitter Vantoli"]);
  assert.equal([...layout.matchAll(/'icon-data': <\[byte 0x89, 0x50, 0x4e, 0x47/g)].length, 3);

  const click = (id) =>
    desktop.call(name, "/MenuBar", "com.canonical.dbusmenu.Event", String(id), "clicked", "<0>", "0");
  await program.listen("vantoli:quick-add");
  await click(2);
  await program.waitForEvents("vantoli:quick-add");

  // Hidden by a close, brought back by the menu's first item, then by a click on the icon.
  for (const bringBack of [() => click(1), () => desktop.call(name, "/StatusNotifierItem", `${ITEM}.Activate`, "0", "0")]) {
    await closeMain(desktop);
    await waitFor(async () => !(await mainView(desktop)), { timeout: 10000, what: "the window hidden" });
    await bringBack();
    await waitFor(() => mainView(desktop), { timeout: 10000, what: "the window shown again" });
  }

  // The panel restarts: the item registers again with the new watcher.
  await desktop.stopWaybar();
  await desktop.startWaybar();
  assert.equal(await itemName(desktop), name);

  // "Quitter Vantoli" ends the program in order: its bus name goes, the database is whole.
  await click(3);
  await waitFor(async () => !(await desktop.registeredItems()).includes(name), { timeout: 10000, what: "the item to go" });
  assert.equal(existsSync(join(desktop.dataDir, "vantoli.sqlite3-wal")), false);
});

test("SIGTERM during a running task ends in order with status 0, and the next start has the task", { skip }, async () => {
  const desktop = await desktopWith({ waybar: true });
  let program = await open(desktop);
  const task = await startedTask(program, "Écrire le rapport");
  assert.equal(task.status, "in_progress");
  const before = await itemName(desktop);
  await program.stop();

  // Started by itself this time, so that its exit status is ours to read.
  const child = desktop.start(programBinary(), [], { env: { G_DEBUG: "fatal-criticals" }, stdio: ["ignore", "ignore", "pipe"] });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  // Its tray exists once its start is done.
  await itemName(desktop, { not: before });
  process.kill(child.pid, "SIGTERM");
  const { code, signal } = await child.exited;
  assert.deepEqual({ code, signal }, { code: 0, signal: null }, stderr);
  assert.equal(existsSync(join(desktop.dataDir, "vantoli.sqlite3-wal")), false);

  program = await open(desktop);
  const again = await program.call("get_snapshot");
  assert.equal(again.tasks.find((t) => t.id === task.id)?.status, "in_progress");
});

test("the shortcut through the GlobalShortcuts portal", { skip }, async () => {
  const rows = [
    { name: "no portal", portal: null, available: false },
    { name: "a portal that binds", portal: "bind", available: true },
    { name: "a portal that refuses", portal: "refuse", available: false },
  ];
  for (const row of rows) {
    const desktop = await desktopWith({ waybar: false });
    let stub;
    let said = "";
    if (row.portal) {
      stub = desktop.start("/usr/bin/python3", [join(import.meta.dirname, "../lib/portal_stub.py"), row.portal], {
        stdio: ["pipe", "pipe", "inherit"],
      });
      stub.stdout.setEncoding("utf8");
      stub.stdout.on("data", (chunk) => (said += chunk));
      await waitFor(() => said.includes("ready"), { timeout: 10000, what: "the portal stub" });
    }
    const program = await open(desktop);
    if (row.portal) {
      await waitFor(() => /bound|refused/.test(said), { timeout: 10000, what: `${row.name}: the bind` });
    }
    if (row.portal === "bind") {
      assert.match(said, /bound CTRL\+SHIFT\+space/);
      await waitFor(async () => (await program.call("platform_status")).shortcutAvailable, {
        timeout: 10000,
        what: "the shortcut to be available",
      });
      await program.listen("vantoli:quick-add");
      // Another application's shortcut first, then ours: only ours asks for quick add.
      stub.stdin.write("activate another-id\n");
      stub.stdin.write("activate quick-add\n");
      await waitFor(() => said.includes("sent activate quick-add"), { timeout: 10000, what: "the signals" });
      await program.waitForEvents("vantoli:quick-add");
      stub.stdin.write("deactivate quick-add\n");
      stub.stdin.write("activate quick-add\n");
      await program.waitForEvents("vantoli:quick-add", { count: 2 });
      assert.equal((await program.received("vantoli:quick-add")).length, 2);
    } else {
      assert.equal((await program.call("platform_status")).shortcutAvailable, row.available, row.name);
    }
    await program.stop();
    await desktop.stop();
  }
});

// A helper on the desktop that speaks on its standard input and answers on its output.
function helper(desktop, script, args = []) {
  const child = desktop.start("/usr/bin/python3", [join(import.meta.dirname, "../lib", script), ...args], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const talk = { child, said: "" };
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => (talk.said += chunk));
  talk.say = (line) => child.stdin.write(`${line}\n`);
  talk.ready = () => waitFor(() => talk.said.includes("ready"), { timeout: 10000, what: `${script} to start` });
  return talk;
}

test("the window is asked forward with the token a later launch, the tray or a notification hands over", { skip }, async () => {
  const desktop = await desktopWith({ waybar: true, mako: false });
  const server = helper(desktop, "notification_stub.py");
  await server.ready();
  // The program's Wayland requests, to see which token it activates its window with (sway
  // refuses tokens made without a pointer press, so the raise itself is not what is checked).
  let program = await open(desktop, { env: { WAYLAND_DEBUG: "1" } });
  const activatedWith = (token) =>
    waitFor(() => program.log.join("").includes(`.activate("${token}", wl_surface@`), {
      timeout: 10000,
      what: `an activation with ${token}`,
    });
  const name = await itemName(desktop);

  // A launcher that sets only the variable the protocol defines.
  const later = await desktop.run(programBinary(), [], { env: { XDG_ACTIVATION_TOKEN: "e2e-launch-token" } });
  assert.equal(later.code, 0, later.stderr);
  await activatedWith("e2e-launch-token");

  // A host that hands a token over before the click, as Plasma's does.
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.ProvideXdgActivationToken`, "e2e-tray-token");
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.Activate`, "0", "0");
  await activatedWith("e2e-tray-token");

  // A click on a notification's body: the start-up nudge of a launch at login.
  await program.savePreferences({ onboardingDone: true, notificationsEnabled: true, quietStart: 0, quietEnd: 0 });
  await program.stop();
  program = await open(desktop, { args: ["--autostart"], env: { WAYLAND_DEBUG: "1" } });
  const id = await waitFor(() => /notify (\d+) Vantoli \| Rien en cours/.exec(server.said)?.[1], {
    timeout: 10000,
    what: "the start-up nudge",
  });
  server.say(`invoke ${id} default e2e-notification-token`);
  await activatedWith("e2e-notification-token");
});
