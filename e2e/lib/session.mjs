// A second, private desktop for scenarios that need one without the usual services: an X
// server of its own and session buses of its own.

import { mkdtempSync } from "node:fs";
import { join } from "node:path";
import { firstLine, startGroup, stopGroup } from "./processes.mjs";

// Xvfb on a display it picks itself; resolves { display, env, stop }, where env is the
// environment for programs on it: its display and a runtime folder of its own (the
// accessibility bus keeps its socket there). `screen` is its size and depth.
export async function startXServer({ screen = "1280x1024x24" } = {}) {
  const child = startGroup(
    "Xvfb",
    ["-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const number = await firstLine(child, "Xvfb to start");
  const runtime = mkdtempSync(join(process.env.XDG_RUNTIME_DIR ?? "/tmp", "desktop-"));
  const env = { ...process.env, DISPLAY: `:${number}`, XDG_RUNTIME_DIR: runtime };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.WEBKIT_INSPECTOR_SERVER;
  return { display: `:${number}`, env, stop: () => stopGroup(child) };
}

// A session bus whose services start in `env`; resolves { address, stop }.
export async function startBus(env) {
  const child = startGroup("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await firstLine(child, "the session bus to start");
  return { address, stop: () => stopGroup(child) };
}
