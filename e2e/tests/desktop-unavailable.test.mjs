// What the desktop cannot give: no tray without a notification area, no shortcut while
// another program holds it. Runs on a desktop of its own.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { hostBinary } from "../lib/program.mjs";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { startGroup, stopGroup } from "../lib/processes.mjs";
import { startBus, startXServer } from "../lib/session.mjs";
import { waitFor } from "../lib/wait.mjs";

const started = [];
const outputs = [];
let display;

before(async () => {
  display = await startXServer();
  started.push(display);
});
after(async () => {
  for (const thing of started.reverse()) {
    await thing.stop();
  }
  for (const output of outputs) {
    assertNoGlibProblems(output.text, "the test host");
  }
});

// Runs the test host on the private display with a bus of its own (so it is the first
// instance there) and resolves its report of the tray and the shortcut.
async function startHost() {
  const bus = await startBus(display.env);
  started.push(bus);
  const env = { ...display.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
  const child = startGroup(hostBinary(), [], {
    env: checkedEnv(env),
    stdio: ["ignore", "ignore", "pipe"],
  });
  started.push({ stop: () => stopGroup(child) });
  const output = collectStderr(child);
  outputs.push(output);
  return waitFor(
    () => {
      const tray = /vantoli-shell-host: tray (.*)\n/.exec(output.text);
      const shortcut = /vantoli-shell-host: shortcut (.*)\n/.exec(output.text);
      return tray && shortcut ? { tray: tray[1], shortcut: shortcut[1] } : null;
    },
    { timeout: 20000, what: "the host's report of its tray and shortcut" },
  );
}

test("without a notification area there is no tray; a held shortcut is refused", async () => {
  const first = await startHost();
  assert.equal(first.tray, "no notification area on this desktop");
  assert.equal(first.shortcut, "registered");

  // A second program on the same display, while the first holds the combination.
  const second = await startHost();
  assert.equal(second.shortcut, "the shortcut is taken by another program");
});
