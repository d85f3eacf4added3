// The program as a screen reader gets it: its accessibility tree and its events over AT-SPI
// (atspi.py), never the DOM.

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { dirname, join } from "node:path";
import { run } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// Debian's Python has the GObject bindings; another python3 first on PATH may not.
const python = "/usr/bin/python3";
const script = join(here, "atspi.py");

// The AT-SPI application name of the program.
export const programApp = "org.vantoli.Vantoli";

// The tree of every web document of `app`: { role, name, text, states, children }.
export async function documentTrees(app = programApp) {
  const result = await run(python, [script, "tree", app], { timeout: 60000 });
  if (result.code !== 0) {
    throw new Error(`atspi.py tree failed: ${result.stderr.trim()}`);
  }
  return JSON.parse(result.stdout);
}

// Every node of a tree, depth first, in document order.
export function* nodes(node) {
  yield node;
  for (const child of node.children ?? []) yield* nodes(child);
}

// The nodes of `tree` matching a role and, when given, a name (text or regular expression).
export function findAll(tree, role, name) {
  const out = [];
  for (const node of nodes(tree)) {
    if (node.role !== role) continue;
    if (name === undefined || (name instanceof RegExp ? name.test(node.name) : node.name === name)) out.push(node);
  }
  return out;
}

// All the text a subtree reads, names of controls included, one string.
export function readText(node) {
  const parts = [];
  for (const n of nodes(node)) {
    if (n.text) parts.push(n.text);
    else if (n.name && !n.children) parts.push(n.name);
  }
  return parts.join(" ");
}

// A listener that stays running and records every event of `app`, as a screen reader would
// hear them. `events` holds them in order; stop() ends it.
export async function listenAccessible(app = programApp) {
  const child = spawn(python, [script, "listen", app], { stdio: ["ignore", "pipe", "pipe"] });
  const events = [];
  let ready = false;
  let errors = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => {
    errors += text;
  });
  createInterface({ input: child.stdout }).on("line", (line) => {
    if (line === "ready") ready = true;
    else events.push(JSON.parse(line));
  });
  await waitFor(() => ready || child.exitCode !== null, { what: "the AT-SPI listener" });
  if (!ready) throw new Error(`atspi.py listen failed: ${errors}`);
  return {
    events,
    clear() {
      events.length = 0;
    },
    // Waits for an event matching `test` and returns it.
    async waitFor(test, what, timeout = 10000) {
      return waitFor(() => events.find(test), { timeout, what });
    },
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    },
  };
}
