// The tray as a StatusNotifierItem on waybar, and the end of the session on Wayland.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { startedTask } from "../lib/folders.mjs";
import { ITEM, closeMain, desktopWith, itemName, mainView, open, skip } from "../lib/wayland_scenario.mjs";
import { waitFor } from "../lib/wait.mjs";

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

  // A reminder puts the tray in its alert look: new pixels announced with NewIcon, and the
  // alert tooltip; the reminder is made due by writing its schedule into the database.
  const signals = desktop.start("dbus-monitor", ["--session", `sender='${name}',interface='${ITEM}'`], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  let announced = "";
  signals.stdout.setEncoding("utf8");
  signals.stdout.on("data", (chunk) => (announced += chunk));
  await waitFor(() => announced.includes("NameAcquired") || announced.length > 0, { timeout: 5000, what: "dbus-monitor" });
  await program.savePreferences({ onboardingDone: true, notificationsEnabled: true, quietStart: 0, quietEnd: 0 });
  const task = await startedTask(program, "Relire le contrat");
  await program.listen("vantoli:reminder");
  const database = join(desktop.dataDir, "vantoli.sqlite3");
  const due = await desktop.run("sqlite3", ["-cmd", ".timeout 5000", database,
    `UPDATE reminder_state SET stage = 1, next_due_at = 0, snooze_until = NULL WHERE task_id = '${task.id}'`]);
  assert.equal(due.code, 0, due.stderr);
  await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
  await waitFor(async () => (await get("ToolTip")).includes("un rappel est disponible"), {
    timeout: 10000,
    what: "the alert tooltip",
  });
  assert.notEqual(await get("IconPixmap"), pixmap);
  await waitFor(() => /member=NewIcon/.test(announced) && /member=NewToolTip/.test(announced), {
    timeout: 10000,
    what: "NewIcon and NewToolTip",
  });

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
  const child = desktop.start(desktop.program, [], { env: { G_DEBUG: "fatal-criticals" }, stdio: ["ignore", "ignore", "pipe"] });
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
