// The installed program: `cmake --install` into a temporary root (DESTDIR), then the installed
// bin/vantoli starts, shows its window, sends a notification carrying the installed image and
// writes a start-at-login entry that names the installed path.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { access, mkdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { monitorNotifications } from "../lib/bus.mjs";
import { Database, databasePath, literal } from "../lib/database.mjs";
import { accessibles, isViewable, notificationApp } from "../lib/desktop.mjs";
import { startProgram } from "../lib/program.mjs";
import { run } from "../lib/processes.mjs";
import { waitFor } from "../lib/wait.mjs";
import { programWindow } from "../lib/windows.mjs";

const home = join(process.env.VANTOLI_E2E_WORK, "installed");
const root = join(home, "root");
const installed = join(root, "usr/bin/vantoli");
const image = join(root, "usr/share/vantoli/notification-icon.png");
process.env.XDG_DATA_HOME = join(home, "data");
process.env.XDG_CONFIG_HOME = join(home, "config");
const entry = join(process.env.XDG_CONFIG_HOME, "autostart", "org.vantoli.Vantoli.desktop");
const database = new Database(databasePath(process.env.XDG_DATA_HOME));
const title = "Tâche du programme installé";

let program;

before(async () => {
  const install = await run("cmake", ["--install", process.env.VANTOLI_E2E_BUILD, "--prefix", "/usr"], {
    timeout: 60000,
    env: { ...process.env, DESTDIR: root },
  });
  assert.equal(install.code, 0, install.stderr);
  await access(installed);
  await access(image);
  await mkdir(process.env.XDG_DATA_HOME, { recursive: true });
  await mkdir(process.env.XDG_CONFIG_HOME, { recursive: true });
  program = await startProgram({ binary: installed });
});

after(async () => {
  await program?.stop();
});

test("the installed program starts and shows its main window", async () => {
  assert.ok(await isViewable(await programWindow("Vantoli")));
  assert.deepEqual((await program.call("get_snapshot")).tasks, []);
});

test("its notifications carry the installed image", async () => {
  const { preferences } = await program.call("get_snapshot");
  await program.call("save_preferences", {
    preferences: { ...preferences, onboardingDone: true, notificationsEnabled: true, quietStart: 0, quietEnd: 0 },
  });
  const created = await program.call("create_task", { input: { title, note: "", dueAt: null, subtasks: [] } });
  const task = created.tasks[0];
  await program.call("transition_task", {
    id: task.id,
    expectedVersion: task.version,
    action: "start",
    confirmSwitch: false,
  });
  await program.listen("vantoli:reminder");
  const monitor = await monitorNotifications();
  try {
    // A first-stage reminder due now: a plain notification.
    await database.query(
      `UPDATE reminder_state SET stage = 0, next_due_at = 0, snooze_until = NULL WHERE task_id = ${literal(task.id)}`,
    );
    const [reminder] = await program.waitForEvents("vantoli:reminder", { timeout: 20000 });
    const call = await waitFor(() => monitor.notifyCalls(`"Vantoli — ${title}"`)[0], {
      timeout: 15000,
      what: "the Notify call of the reminder",
    });
    // The application icon argument of the call.
    assert.ok(call.includes(`string "${image}"`), call);
    await program.call("dismiss_notice", { id: reminder.payload.id });
    await waitFor(
      async () => !(await accessibles(notificationApp)).some((e) => e.showing && e.name.includes(title)),
      { what: "the withdrawn notification to go" },
    );
  } finally {
    await monitor.stop();
  }
});

test("start at login names the installed program", async () => {
  const status = await program.call("set_autostart", { enabled: true });
  assert.equal(status.autostartEnabled, true);
  // Parsed back as the session will read it.
  const parsed = await run("/usr/bin/python3", [
    "-c",
    `import sys
from gi.repository import GLib
key = GLib.KeyFile()
key.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
print("\\n".join(GLib.shell_parse_argv(key.get_string("Desktop Entry", "Exec"))[1]))`,
    entry,
  ]);
  assert.equal(parsed.code, 0, parsed.stderr);
  assert.deepEqual(parsed.stdout.trim().split("\n"), [installed, "--autostart"]);
  assert.ok((await readFile(entry, "utf8")).includes(installed));
  assert.equal((await program.call("set_autostart", { enabled: false })).autostartEnabled, false);
});
