// The program on an XFCE 4.18 desktop (X11, xfwm4): its tray item in the panel's Status Tray
// (registered, drawn, its menu, a left click, the alert look), its notifications on
// xfce4-notifyd, dunst, notification-daemon and (on sway) mako (exactly the answer buttons, the
// body click only where the server draws no button for it, an answer reaching
// the store), a start after a kill (the earlier run's notification withdrawn), and a launch at
// login whose panel comes after a reminder was already due.
//
// Reminders are made due by writing their schedule into the database of the running program.

import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { scenarioEnv, startedTask } from "../lib/folders.mjs";
import { programBinary, startProgram } from "../lib/program.mjs";
import { processTree, run, startGroup, stopGroup } from "../lib/processes.mjs";
import { NotificationMonitor } from "../lib/bus.mjs";
import { startWaylandDesktop, waylandAvailable } from "../lib/wayland.mjs";
import { ITEM, startXfceDesktop, xfceAvailable } from "../lib/xfce.mjs";
import { sleep, waitFor } from "../lib/wait.mjs";

const skip = !programBinary() || !xfceAvailable() ? "needs the program and the XFCE packages" : false;
const skipMako = !programBinary() || !waylandAvailable() ? "needs the program and sway, mako" : false;
const BUTTONS = ["Toujours dessus", "Pause", "Terminée"];
const ALERT = "Vantoli — un rappel est disponible";

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

async function desktopWith(options) {
  const desktop = await startXfceDesktop(options);
  cleanups.push(() => desktop.stop());
  return desktop;
}

// The program through WebDriver on the desktop, on data folders named `name`.
async function open(desktop, name, { args = [] } = {}) {
  const { env } = scenarioEnv(name);
  const program = await startProgram({ binary: programBinary(), args, env: { ...desktop.env, ...env } });
  cleanups.push(() => program.stop());
  return { program, database: join(env.XDG_DATA_HOME, "org.vantoli.Vantoli", "vantoli.sqlite3"), env };
}

// `runner` runs sqlite3 as the database's owner.
async function sql(database, statement, runner = run) {
  const result = await runner("sqlite3", ["-cmd", ".timeout 5000", database, statement]);
  assert.equal(result.code, 0, result.stderr);
  return result.stdout.trim();
}

// A task in progress whose reminder after `stage` is due now, for a program that reminds.
async function dueTask(program, database, title, { stage = 1, keep = false, runner } = {}) {
  await program.savePreferences({
    onboardingDone: true, notificationsEnabled: true, keepReminderBanner: keep, quietStart: 0, quietEnd: 0,
  });
  const task = await startedTask(program, title);
  await program.listen("vantoli:reminder");
  await makeDue(database, task.id, stage, runner);
  await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
  return task;
}

const makeDue = (database, taskId, stage, runner) =>
  sql(database, `UPDATE reminder_state SET stage = ${stage}, next_due_at = 0, snooze_until = NULL WHERE task_id = '${taskId}'`, runner);

// The actions of the last Notify call whose text includes `needle`, as [key, label] pairs.
function notifyActions(monitor, needle) {
  const calls = monitor.notifyCalls(needle);
  if (calls.length === 0) return null;
  const call = calls[calls.length - 1];
  const arrays = [...call.matchAll(/array \[([^\]]*)\]/g)].map((m) => m[1]);
  const actions = [...(arrays[0] ?? "").matchAll(/string "([^"]*)"/g)].map((m) => m[1]);
  const pairs = [];
  for (let i = 0; i + 1 < actions.length; i += 2) pairs.push([actions[i], actions[i + 1]]);
  return pairs;
}

// The names of the push buttons the server `app` draws now.
async function drawnButtons(desktop, app) {
  const all = await desktop.accessibles(app);
  return all.filter((e) => e.role === "push button" && e.width > 0).map((e) => e.name);
}

const answerButtons = BUTTONS.map((label, i) => [["still_on", "pause", "complete"][i], label]);

test("the tray item in the Status Tray: drawn, its menu, a left click, the alert look, three buttons on xfce4-notifyd and an answer", { skip }, async () => {
  const desktop = await desktopWith({ server: "xfce4-notifyd" });
  const empty = await desktop.screenshot();
  const { program, database } = await open(desktop, "xfce-tray");
  const name = await desktop.itemName();
  const get = (prop) => desktop.property(name, "/StatusNotifierItem", ITEM, prop);
  assert.equal(await get("Id"), "(<'vantoli-tray'>,)");
  assert.match(await get("ToolTip"), /'Vantoli'/);

  // Drawn: the panel shows new pixels where the icon sits.
  const icon = await waitFor(() => desktop.panelChange(empty), { timeout: 15000, what: "the icon in the panel" });
  assert.ok(icon.right - icon.left < 40 && icon.bottom - icon.top < 40, JSON.stringify(icon));

  const layout = await desktop.call(name, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]");
  assert.deepEqual([...layout.matchAll(/'label': <'([^']*)'>/g)].map((m) => m[1]),
    ["Afficher Vantoli", "Créer une tâche", "Quitter Vantoli"]);

  // A right click opens the menu the panel draws from the item's layout (a popup window of
  // three rows below the icon; GTK's menus there are not in the accessibility tree): its middle
  // row is "Créer une tâche".
  const visible = async () => {
    const ids = [];
    for (const by of ["--name", "--class"]) {
      ids.push(...(await desktop.run("xdotool", ["search", "--onlyvisible", by, ""])).stdout.split("\n").filter(Boolean));
    }
    return [...new Set(ids)];
  };
  const shown = new Set(await visible());
  const centre = { x: (icon.left + icon.right) / 2, y: (icon.top + icon.bottom) / 2 };
  await program.listen("vantoli:quick-add");
  await desktop.run("xdotool", ["mousemove", String(centre.x), String(centre.y), "click", "3"]);
  const popup = await waitFor(async () => {
    for (const id of await visible()) {
      if (shown.has(id)) continue;
      const out = (await desktop.run("xdotool", ["getwindowgeometry", "--shell", id])).stdout;
      const v = Object.fromEntries(out.split("\n").filter(Boolean).map((l) => l.split("=")).map(([k, n]) => [k, Number(n)]));
      if (v.Y >= icon.bottom - 2 && v.Y < icon.bottom + 40 && v.HEIGHT > 40) return v;
    }
    return null;
  }, { timeout: 10000, what: "the tray menu" });
  await desktop.run("xdotool", ["mousemove", String(popup.X + popup.WIDTH / 2), String(popup.Y + popup.HEIGHT / 2)]);
  await desktop.run("xdotool", ["click", "1"]);
  await program.waitForEvents("vantoli:quick-add");

  // A left click on the icon brings the hidden window back.
  const window = (await desktop.run("xdotool", ["search", "--name", "^Vantoli$"])).stdout.split("\n").filter(Boolean);
  assert.ok(window.length > 0);
  const viewable = async () => {
    for (const id of (await desktop.run("xdotool", ["search", "--onlyvisible", "--name", "^Vantoli$"])).stdout.split("\n").filter(Boolean)) {
      if (/IsViewable/.test((await desktop.run("xwininfo", ["-id", id])).stdout)) return true;
    }
    return false;
  };
  for (const id of window) await desktop.run("/usr/bin/python3", [join(import.meta.dirname, "../lib/wm_close.py"), id]);
  await waitFor(async () => !(await viewable()), { timeout: 10000, what: "the window hidden" });
  await desktop.run("xdotool", ["mousemove", String(centre.x), String(centre.y), "click", "1"]);
  await waitFor(viewable, { timeout: 10000, what: "the window shown by a left click" });

  // A second-stage reminder: the alert look on the item and in the panel, and its notification
  // drawn with exactly the three answer buttons.
  const idle = await desktop.screenshot();
  const monitor = await desktop.monitor();
  const task = await dueTask(program, database, "Relire le contrat");
  await waitFor(async () => (await get("ToolTip")).includes(ALERT), { timeout: 10000, what: "the alert tooltip" });
  await waitFor(async () => {
    const change = await desktop.panelChange(idle);
    return change && change.left >= icon.left - 2 && change.right <= icon.right + 2;
  }, { timeout: 10000, what: "the alert icon drawn in the panel" });
  assert.deepEqual(await waitFor(() => notifyActions(monitor, "Relire le contrat"), { what: "the Notify call" }), answerButtons);
  const buttons = await waitFor(async () => {
    const names = await drawnButtons(desktop, "xfce4-notifyd");
    return names.includes("Pause") ? names : null;
  }, { timeout: 10000, what: "the notification's buttons" });
  assert.deepEqual(buttons, BUTTONS);

  // "Pause" on the notification reaches the store.
  const pause = (await desktop.accessibles("xfce4-notifyd")).find((e) => e.role === "push button" && e.name === "Pause");
  await desktop.run("xdotool", ["mousemove", String(pause.x + pause.width / 2), String(pause.y + pause.height / 2), "click", "1"]);
  await waitFor(async () => (await program.call("get_snapshot")).tasks.find((t) => t.id === task.id)?.status === "paused",
    { timeout: 10000, what: "the task paused from the notification" });
  await monitor.stop();
});

test("dunst and notification-daemon get exactly the answer buttons; the body click only where it is no button", { skip }, async () => {
  const desktop = await desktopWith({ server: "dunst" });
  const { program, database } = await open(desktop, "xfce-servers");
  let monitor = await desktop.monitor();
  const task = await dueTask(program, database, "Classer les factures");
  // dunst lists every action it is given in its menu: only the three answers go.
  assert.deepEqual(await waitFor(() => notifyActions(monitor, "Classer les factures"), { what: "the Notify call" }), answerButtons);
  await monitor.stop();

  // GNOME's notification-daemon takes the default action as the click on the body and draws
  // three buttons.
  await desktop.startServer("notification-daemon");
  monitor = await desktop.monitor();
  await program.clearReceived("vantoli:reminder");
  await makeDue(database, task.id, 2);
  await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
  assert.deepEqual(await waitFor(() => notifyActions(monitor, "Classer les factures"), { what: "the Notify call" }),
    [["default", "Vantoli — Classer les factures"], ...answerButtons]);
  const buttons = await waitFor(async () => {
    const names = await drawnButtons(desktop, "notification-daemon");
    return names.includes("Pause") ? names : null;
  }, { timeout: 10000, what: "notification-daemon's buttons" });
  // Its close button is an icon with no name.
  assert.deepEqual(buttons.filter((n) => n !== ""), BUTTONS);
  await monitor.stop();
});

test("mako takes the default action as the click on the body: it gets it beside the three answers", { skip: skipMako }, async () => {
  const desktop = await startWaylandDesktop({ waybar: false });
  cleanups.push(() => desktop.stop());
  const program = await startProgram({ binary: desktop.program, user: desktop.user });
  cleanups.push(() => program.stop());
  const child = desktop.start("dbus-monitor", ["--session", "interface='org.freedesktop.Notifications'"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const monitor = new NotificationMonitor(child);
  await waitFor(async () => {
    await desktop.run("gdbus", ["call", "--session", "-d", "org.freedesktop.Notifications", "-o",
      "/org/freedesktop/Notifications", "-m", "org.freedesktop.Notifications.GetServerInformation"]);
    return /member=GetServerInformation/.test(monitor.text);
  }, { timeout: 10000, interval: 200, what: "dbus-monitor to watch the bus" });
  await dueTask(program, join(desktop.dataDir, "vantoli.sqlite3"), "Arroser les plantes",
    { runner: (command, args) => desktop.run(command, args) });
  assert.deepEqual(await waitFor(() => notifyActions(monitor, "Arroser les plantes"), { what: "the Notify call" }),
    [["default", "Vantoli — Arroser les plantes"], ...answerButtons]);
});

// The program's own process (the driver's child), as the desktop would end it.
function programPid(program) {
  const row = processTree(program.driverProcess.pid).find((p) => p.comm === "vantoli");
  assert.ok(row, "the program's process");
  return row.pid;
}

test("after a kill, the next start withdraws the notification the earlier run left on screen", { skip }, async () => {
  const desktop = await desktopWith({ server: "xfce4-notifyd" });
  const monitor = await desktop.monitor();
  let { program, database } = await open(desktop, "xfce-killed");
  await dueTask(program, database, "Répondre au notaire", { keep: true });
  // The run keeps the id of what it shows in its runtime folder.
  const record = join(desktop.env.XDG_RUNTIME_DIR, "org.vantoli.Vantoli", "notifications");
  await waitFor(async () => (await drawnButtons(desktop, "xfce4-notifyd")).includes("Pause"), { what: "the kept notification" });
  const text = existsSync(record) ? readFileSync(record, "utf8") : "";
  const shown = Number(/^id (\d+)$/m.exec(text)?.[1] ?? 0);

  process.kill(programPid(program), "SIGKILL");
  await sleep(500);
  await program.stop().catch(() => undefined);
  // Still on screen once its program is gone.
  assert.ok((await drawnButtons(desktop, "xfce4-notifyd")).includes("Pause"));

  ({ program } = await open(desktop, "xfce-killed"));
  await waitFor(async () => !(await drawnButtons(desktop, "xfce4-notifyd")).includes("Pause"),
    { timeout: 10000, what: "the earlier notification withdrawn" });
  // Closed by a program (reason 3), the one the earlier run recorded.
  assert.ok(monitor.closedSignals().some((s) => s.id === shown && s.reason === 3), text);
  await monitor.stop();
});

test("a launch at login with a reminder already due, the panel started after it: the tray shows the alert", { skip }, async () => {
  const desktop = await desktopWith({ panel: false, server: "xfce4-notifyd" });
  const { program, database, env } = await open(desktop, "xfce-late-panel");
  const task = await startedTask(program, "Envoyer le devis");
  await program.savePreferences({ onboardingDone: true, notificationsEnabled: true, quietStart: 0, quietEnd: 0 });
  await program.stop();
  await makeDue(database, task.id, 1);

  const monitor = await desktop.monitor();
  const login = startGroup(programBinary(), ["--autostart"], {
    env: { ...desktop.env, ...env }, stdio: ["ignore", "ignore", "pipe"],
  });
  cleanups.push(() => stopGroup(login));
  let stderr = "";
  login.stderr.setEncoding("utf8");
  login.stderr.on("data", (chunk) => (stderr += chunk));
  // Delivered while the tray still waits for its host.
  await waitFor(() => monitor.notifyCalls("Envoyer le devis").length > 0, { timeout: 20000, what: "the reminder delivered" });
  assert.equal(await desktop.registeredItems(), "");

  await desktop.startPanel();
  const name = await desktop.itemName();
  await waitFor(async () => (await desktop.property(name, "/StatusNotifierItem", ITEM, "ToolTip")).includes(ALERT),
    { timeout: 10000, what: "the alert tooltip on the late tray" });
  assert.doesNotMatch(stderr, /CRITICAL|WARNING/);
  await monitor.stop();
});
