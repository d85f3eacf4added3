// On a laptop screen smaller than the size the main window asks for, the window opens within
// the screen: each case on an X server of its own of 1366 x 768, bare or with xfwm4 drawing a
// frame around the window.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { scenarioEnv } from "../lib/folders.mjs";
import { programBinary } from "../lib/program.mjs";
import { run, startGroup, stopGroup } from "../lib/processes.mjs";
import { startBus, startXServer } from "../lib/session.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";
const xfwm4 = "/usr/bin/xfwm4";

const started = [];
const outputs = [];
after(async () => {
  for (const thing of started.reverse()) {
    await thing.stop();
  }
  for (const output of outputs) {
    assertNoGlibProblems(output.text);
  }
});

function startIn(env, command, args) {
  const child = startGroup(command, args, { env, stdio: ["ignore", "ignore", "pipe"] });
  started.push({ stop: () => stopGroup(child) });
  return collectStderr(child);
}

// The program on a screen of its own, with a bus of its own (it is the first instance there);
// resolves the environment of that screen.
async function startOnSmallScreen(name, { windowManager = false } = {}) {
  const display = await startXServer({ screen: "1366x768x24" });
  started.push(display);
  const bus = await startBus(display.env);
  started.push(bus);
  const env = checkedEnv({
    ...display.env,
    ...scenarioEnv(name).env,
    DBUS_SESSION_BUS_ADDRESS: bus.address,
  });
  if (windowManager) {
    startIn(env, xfwm4, ["--compositor=off"]);
    await waitFor(async () => (await xprop(env, "-root", "_NET_SUPPORTING_WM_CHECK")).includes("#"), {
      what: "xfwm4 to manage the screen",
    });
  }
  outputs.push(startIn(env, binary, []));
  return env;
}

async function xdotool(env, ...args) {
  return (await run("xdotool", args, { timeout: 10000, env })).stdout;
}

async function xprop(env, ...args) {
  return (await run("xprop", args, { timeout: 10000, env })).stdout;
}

// The main window's inner box on the screen. xwininfo, not xdotool: xdotool counts the frame's
// offset twice in the position of a window a window manager has framed.
async function mainWindow(env) {
  const id = await waitFor(
    async () =>
      (await xdotool(env, "search", "--onlyvisible", "--name", "^Vantoli$"))
        .split("\n")
        .find(Boolean) ?? null,
    { timeout: 20000, what: "the main window on the small screen" },
  );
  const info = (await run("xwininfo", ["-id", id], { timeout: 10000, env })).stdout;
  const read = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    id,
    x: read("Absolute upper-left X"),
    y: read("Absolute upper-left Y"),
    width: read("Width"),
    height: read("Height"),
  };
}

test("the main window opens as wide as it asks and as tall as the screen", { skip }, async () => {
  const env = await startOnSmallScreen("small-screen");
  const window = await mainWindow(env);
  // No window manager: the work area is the whole screen, and no frame is drawn.
  assert.deepEqual([window.width, window.height], [1100, 768]);
  assert.equal(window.y, 0);
});

test(
  "with a window manager's frame, the frame too stays on the screen",
  { skip: skip || (existsSync(xfwm4) ? false : "xfwm4 is not installed") },
  async () => {
    const env = await startOnSmallScreen("small-screen-framed", { windowManager: true });
    const window = await mainWindow(env);
    const extents = await waitFor(
      async () => {
        const found = /= (\d+), (\d+), (\d+), (\d+)/.exec(await xprop(env, "-id", window.id, "_NET_FRAME_EXTENTS"));
        return found ? found.slice(1).map(Number) : null;
      },
      { what: "the frame extents of the main window" },
    );
    const [left, right, top, bottom] = extents;
    // The size is settled once the frame is known.
    let last;
    const settled = await waitFor(
      async () => {
        last = await mainWindow(env);
        return last.y - top >= 0 && last.y + last.height + bottom <= 768 ? last : null;
      },
      { what: "the framed window within the screen" },
    ).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify({ last, extents })}`);
    });
    assert.equal(settled.width, 1100);
    assert.equal(settled.height, 768 - top - bottom);
    assert.ok(settled.x - left >= 0 && settled.x + settled.width + right <= 1366);
  },
);
