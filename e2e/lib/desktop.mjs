// The desktop around the program: X windows, pointer and keyboard through xdotool, and the
// accessible elements of other programs (notification server, menus) through AT-SPI.

import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { run } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// Debian's Python has the GObject bindings; another python3 first on PATH may not.
const python = "/usr/bin/python3";

export async function xdotool(...args) {
  const result = await run("xdotool", args.map(String), { timeout: 10000 });
  if (result.code !== 0) {
    throw new Error(`xdotool ${args.join(" ")} failed: ${result.stderr.trim()}`);
  }
  return result.stdout.trim();
}

// X windows whose WM_CLASS instance name matches (a regular expression).
export async function windowsByClassname(name) {
  const result = await run("xdotool", ["search", "--classname", name], { timeout: 10000 });
  return result.stdout.split("\n").filter(Boolean);
}

export async function windowsByName(name) {
  const result = await run("xdotool", ["search", "--name", name], { timeout: 10000 });
  return result.stdout.split("\n").filter(Boolean);
}

export async function geometry(window) {
  const out = await xdotool("getwindowgeometry", "--shell", window);
  const values = Object.fromEntries(
    out.split("\n").map((line) => line.split("=")).map(([k, v]) => [k, Number(v)]),
  );
  return { x: values.X, y: values.Y, width: values.WIDTH, height: values.HEIGHT };
}

export async function xprop(window, property) {
  const result = await run("xprop", ["-id", String(window), property], { timeout: 10000 });
  return result.stdout;
}

export async function isViewable(window) {
  const result = await run("xwininfo", ["-id", String(window)], { timeout: 10000 });
  return /Map State: IsViewable/.test(result.stdout);
}

export async function click(x, y, button = 1) {
  await xdotool("mousemove", Math.round(x), Math.round(y));
  await xdotool("click", button);
}

export async function clickWindow(window, button = 1, { dx, dy } = {}) {
  const box = await geometry(window);
  await click(box.x + (dx ?? box.width / 2), box.y + (dy ?? box.height / 2), button);
}

export async function key(combo) {
  await xdotool("key", "--clearmodifiers", combo);
}

// The accessible elements of the application named `app` (AT-SPI application name).
export async function accessibles(app) {
  const result = await run(python, [join(here, "atspi.py"), app], { timeout: 15000 });
  if (result.code !== 0) {
    throw new Error(`atspi.py failed: ${result.stderr.trim()}`);
  }
  return JSON.parse(result.stdout);
}

export async function waitForAccessible(app, match, { timeout = 10000, what } = {}) {
  return waitFor(
    async () => {
      const all = await accessibles(app);
      return all.find(
        (e) => e.width > 0 && e.height > 0 && Object.entries(match).every(([k, v]) => e[k] === v),
      );
    },
    { timeout, interval: 200, what: what ?? `${app}: ${JSON.stringify(match)}` },
  );
}

export async function clickAccessible(element, button = 1) {
  await click(element.x + element.width / 2, element.y + element.height / 2, button);
}

// The notification server's windows on screen.
export const notificationApp = "notification-daemon";
