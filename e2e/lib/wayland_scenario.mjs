// What the Wayland scenarios share: a desktop and programs stopped after the file, the main
// window as sway shows it, the tray item on the watcher, helpers that talk on stdin/stdout.

import { after } from "node:test";
import assert from "node:assert/strict";
import { programBinary, startProgram } from "./program.mjs";
import { startWaylandDesktop, waylandAvailable } from "./wayland.mjs";
import { waitFor } from "./wait.mjs";

export const skip = !programBinary() || !waylandAvailable() ? "needs the program and sway, waybar, mako" : false;
export const app = "org.vantoli.Vantoli";
export const ITEM = "org.kde.StatusNotifierItem";

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});
export const onCleanup = (cleanup) => cleanups.push(cleanup);

export async function open(desktop, { args = [], env = {} } = {}) {
  const program = await startProgram({ binary: desktop.program, args, env, user: desktop.user });
  cleanups.push(() => program.stop());
  return program;
}

export async function desktopWith(options) {
  const desktop = await startWaylandDesktop(options);
  cleanups.push(() => desktop.stop());
  return desktop;
}

// The main window as sway shows it, or undefined while it is hidden.
export async function mainView(desktop) {
  return (await desktop.views()).find((view) => view.title === "Vantoli");
}

export async function closeMain(desktop) {
  const answer = await desktop.run("swaymsg", ['[title="^Vantoli$"]', "kill"]);
  assert.equal(answer.code, 0, answer.stderr);
}

// The bus name of the program's tray item, from the watcher's list; with `not`, one other than
// that (the item of a program that ended may linger a moment).
export async function itemName(desktop, { not } = {}) {
  return waitFor(async () => {
    const names = [...(await desktop.registeredItems()).matchAll(/'(:[0-9.]+)\/StatusNotifierItem'/g)].map((m) => m[1]);
    return names.find((name) => name !== not) ?? null;
  }, { timeout: 15000, what: "the tray item to be registered" });
}

// A helper on the desktop that speaks on its standard input and answers on its output.
export function helper(desktop, script, args = []) {
  const child = desktop.start("/usr/bin/python3", [desktop.script(script), ...args], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const talk = { child, said: "" };
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => (talk.said += chunk));
  talk.say = (line) => child.stdin.write(`${line}\n`);
  talk.ready = () => waitFor(() => talk.said.includes("ready"), { timeout: 10000, what: `${script} to start` });
  return talk;
}

