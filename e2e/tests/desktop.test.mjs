// The desktop around the program: tray icon and menu, the global shortcut, notifications with
// answer buttons, start at login.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile, access } from "node:fs/promises";
import { join } from "node:path";
import { startProgram, hostBinary } from "../lib/program.mjs";
import {
  accessibles,
  clickAccessible,
  clickWindow,
  key,
  notificationApp,
  waitForAccessible,
  windowsByClassname,
  xdotool,
} from "../lib/desktop.mjs";
import { sleep, waitFor } from "../lib/wait.mjs";
import { monitorNotifications } from "../lib/bus.mjs";

// The program's name on the accessibility bus.
const programApp = "org.vantoli.Vantoli";

const Click = 0;
const DoubleClick = 1;
const Left = 0;
const Right = 1;
const Up = 0;
const Down = 1;

let program;
before(async () => {
  program = await startProgram();
  for (const event of [
    "host:tray-click",
    "host:tray-menu",
    "host:shortcut",
    "host:notification-activated",
    "host:notification-closed",
  ]) {
    await program.listen(event);
  }
});
after(async () => {
  await program?.call("close_notifications").catch(() => {});
  await program?.stop();
});

async function trayIcon() {
  return waitFor(async () => (await windowsByClassname("^vantoli-tray$"))[0], {
    what: "the tray icon in the notification area",
  });
}

test("the tray icon reports a left click at its press and release", async () => {
  const icon = await trayIcon();
  await program.clearReceived("host:tray-click");
  await clickWindow(icon, 1);
  const events = await program.waitForEvents("host:tray-click", { count: 2 });
  assert.deepEqual(
    events.map((e) => e.payload),
    [
      { kind: Click, button: Left, state: Down },
      { kind: Click, button: Left, state: Up },
    ],
  );
});

test("a double click is told apart from two clicks", async () => {
  const icon = await trayIcon();
  await program.clearReceived("host:tray-click");
  await clickWindow(icon, 1);
  // Within the double-click time.
  await xdotool("click", "--repeat", 2, "--delay", 80, 1);
  const events = await program.waitForEvents("host:tray-click", {
    match: (p) => p.kind === DoubleClick,
  });
  assert.deepEqual(events[0].payload, { kind: DoubleClick, button: Left, state: Down });
});

test("a right click opens the menu, whose items answer with their identifiers", async () => {
  const icon = await trayIcon();
  await program.clearReceived("host:tray-click");
  await clickWindow(icon, 3);
  const item = await waitForAccessible(programApp, { role: "menu item", name: "Créer une tâche" });
  const all = (await accessibles(programApp)).filter((e) => e.role === "menu item" && e.showing);
  assert.deepEqual(
    all.map((e) => e.name),
    ["Afficher Vantoli", "Créer une tâche", "Quitter Vantoli"],
  );
  await clickAccessible(item);
  const [chosen] = await program.waitForEvents("host:tray-menu");
  // The menu closed with the choice: the keyboard is free for the shortcut.
  await waitFor(
    async () => !(await accessibles(programApp)).some((e) => e.role === "menu item" && e.showing),
    { what: "the menu to close" },
  );
  assert.equal(chosen.payload, "vantoli-add");
  const clicks = await program.received("host:tray-click");
  assert.deepEqual(clicks[0].payload, { kind: Click, button: Right, state: Down });
});

test("the shortcut reports one press and one release, even held down", async () => {
  await program.clearReceived("host:shortcut");
  await key("ctrl+shift+space");
  let events = await program.waitForEvents("host:shortcut", { count: 2 });
  assert.deepEqual(events.map((e) => e.payload), ["pressed", "released"]);

  await program.clearReceived("host:shortcut");
  await xdotool("keydown", "ctrl+shift+space");
  await sleep(800);
  await xdotool("keyup", "ctrl+shift+space");
  events = await program.waitForEvents("host:shortcut", { count: 2 });
  await sleep(200);
  assert.deepEqual((await program.received("host:shortcut")).map((e) => e.payload), [
    "pressed",
    "released",
  ]);
});

const answerButtons = [
  { action: "still_on", label: "Toujours dessus" },
  { action: "pause", label: "Pause" },
  { action: "complete", label: "Terminée" },
];

async function showAnswerNotification(extra = {}) {
  await program.clearReceived("host:notification-activated");
  await program.clearReceived("host:notification-closed");
  await program.call("notify", {
    title: "Vantoli — Tom & <Jerry>",
    body: "Tu es toujours sur cette tâche ?\n« Toujours dessus » : prochain rappel dans 20 minutes.",
    buttons: answerButtons,
    ...extra,
  });
  return waitForAccessible(notificationApp, { role: "push button", name: "Pause", showing: true });
}

// The notification server's close button of the bubble on screen (the one without a name).
const closeButton = () =>
  waitForAccessible(notificationApp, { role: "push button", name: "", showing: true });

test("a notification shows its texts as they are and three answer buttons", async () => {
  await showAnswerNotification();
  const shown = (await accessibles(notificationApp)).filter((e) => e.showing);
  const labels = shown.filter((e) => e.role === "label").map((e) => e.name);
  assert.ok(labels.includes("Vantoli — Tom & <Jerry>"), JSON.stringify(labels));
  assert.ok(
    labels.includes(
      "Tu es toujours sur cette tâche ?\n« Toujours dessus » : prochain rappel dans 20 minutes.",
    ),
    JSON.stringify(labels),
  );
  const buttons = shown.filter((e) => e.role === "push button" && e.name !== "");
  assert.deepEqual(
    buttons.map((e) => e.name),
    ["Toujours dessus", "Pause", "Terminée"],
  );
  await clickAccessible(await closeButton());
  await program.waitForEvents("host:notification-closed");
});

test("clicking an answer button gives its action, then a close by the user", async () => {
  const pause = await showAnswerNotification();
  await clickAccessible(pause);
  const [activated] = await program.waitForEvents("host:notification-activated");
  assert.equal(activated.payload, "pause");
  const [closed] = await program.waitForEvents("host:notification-closed");
  assert.equal(closed.payload, 2);
});

test("clicking the body is an activation without an answer", async () => {
  await showAnswerNotification();
  const body = await waitForAccessible(notificationApp, {
    role: "label",
    name: "Tu es toujours sur cette tâche ?\n« Toujours dessus » : prochain rappel dans 20 minutes.",
  });
  await clickAccessible(body);
  const [activated] = await program.waitForEvents("host:notification-activated");
  assert.equal(activated.payload, null);
});

test("the close button is a dismissal by the user, with no answer", async () => {
  await showAnswerNotification();
  await clickAccessible(await closeButton());
  const [closed] = await program.waitForEvents("host:notification-closed");
  assert.equal(closed.payload, 2);
  assert.deepEqual(await program.received("host:notification-activated"), []);
});

test("keep asks for a critical notification that never expires", async () => {
  const monitor = await monitorNotifications();
  try {
    await showAnswerNotification({ keep: true, title: "Vantoli — à garder" });
    const [call] = monitor.notifyCalls('"Vantoli — à garder"');
    assert.ok(call, "no Notify call seen");
    assert.match(call, /string "urgency"\s+variant\s+byte 2/);
    assert.match(call, /\s+int32 0\s*$/);
    await clickAccessible(await closeButton());
    await program.waitForEvents("host:notification-closed");
  } finally {
    await monitor.stop();
  }
});

// Last of the notification tests: this notification server leaves a bubble closed by its
// program on screen and queues later ones behind it, so what the program did is read on the bus.
test("closing every notification of the program closes them without an answer", async () => {
  const monitor = await monitorNotifications();
  try {
    await showAnswerNotification({ keep: true });
    await program.call("close_notifications");
    const closed = await waitFor(
      () => monitor.closedSignals().find((s) => s.reason === 3),
      { what: "the server to report a close by the program" },
    );
    assert.equal(closed.reason, 3);
    await sleep(300);
    assert.deepEqual(await program.received("host:notification-closed"), []);
    assert.deepEqual(await program.received("host:notification-activated"), []);
  } finally {
    await monitor.stop();
  }
});

test("start at login is switched on and off through the autostart entry", async () => {
  const entry = join(process.env.XDG_CONFIG_HOME, "autostart", "org.vantoli.Vantoli.desktop");
  assert.equal(await program.call("autostart_status"), false);
  assert.equal(await program.call("autostart", { enabled: true }), null);
  assert.equal(await program.call("autostart_status"), true);
  const text = await readFile(entry, "utf8");
  assert.match(text, /^\[Desktop Entry\]\n/);
  assert.ok(text.includes(`\nExec="${hostBinary()}" --autostart\n`), text);

  assert.equal(await program.call("autostart", { enabled: false }), null);
  assert.equal(await program.call("autostart_status"), false);
  await assert.rejects(access(entry));
});
