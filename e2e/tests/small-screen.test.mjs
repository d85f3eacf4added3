// On a laptop screen smaller than the size the main window asks for, the window opens within
// the screen, on an X server of its own of 1366 x 768.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { scenarioEnv } from "../lib/folders.mjs";
import { programBinary } from "../lib/program.mjs";
import { run, startGroup, stopGroup } from "../lib/processes.mjs";
import { startBus, startXServer } from "../lib/session.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

const started = [];
let env;
let stderr;

before(async () => {
  if (skip) return;
  const display = await startXServer({ screen: "1366x768x24" });
  started.push(display);
  // A bus of its own: the program is the first instance there.
  const bus = await startBus(display.env);
  started.push(bus);
  env = checkedEnv({
    ...display.env,
    ...scenarioEnv("small-screen").env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
  });
  const child = startGroup(binary, [], { env, stdio: ["ignore", "ignore", "pipe"] });
  started.push({ stop: () => stopGroup(child) });
  stderr = collectStderr(child);
});
after(async () => {
  for (const thing of started.reverse()) {
    await thing.stop();
  }
  if (stderr) assertNoGlibProblems(stderr.text);
});

async function xdotool(...args) {
  const result = await run("xdotool", args, { timeout: 10000, env });
  return result.stdout;
}

test("the main window opens as wide as it asks and as tall as the screen", { skip }, async () => {
  const window = await waitFor(
    async () => {
      const ids = (await xdotool("search", "--onlyvisible", "--name", "^Vantoli$")).split("\n");
      return ids.find(Boolean) ?? null;
    },
    { timeout: 20000, what: "the main window on the small screen" },
  );
  const values = Object.fromEntries(
    (await xdotool("getwindowgeometry", "--shell", window))
      .split("\n")
      .filter(Boolean)
      .map((line) => line.split("="))
      .map(([k, v]) => [k, Number(v)]),
  );
  // No window manager here: the work area is the whole screen, and no frame is drawn.
  assert.deepEqual([values.WIDTH, values.HEIGHT], [1100, 768]);
  assert.ok(values.Y + values.HEIGHT <= 768, `the window ends at y = ${values.Y + values.HEIGHT}`);
});
