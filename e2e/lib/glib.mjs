// GLib's own warnings and criticals are faults of the program: the program and the test host
// run with criticals fatal, and their standard error must hold no GLib, Gdk or Gtk warning.

import assert from "node:assert/strict";

// The environment to start the program (or the test host) in.
export function checkedEnv(env = process.env) {
  return { ...env, G_DEBUG: "fatal-criticals" };
}

const PROBLEM = /\b(?:GLib|Gdk|Gtk)(?:-[A-Za-z]+)?-(?:WARNING|CRITICAL)\b/;

// The lines of `text` that report a GLib, Gdk or Gtk warning or critical.
export function glibProblems(text) {
  return text.split("\n").filter((line) => PROBLEM.test(line));
}

export function assertNoGlibProblems(text, who = "the program") {
  const found = glibProblems(text);
  assert.deepEqual(found, [], `${who} reported GLib problems on its standard error`);
}

// Collects a child's standard error (it must be a pipe) into `.text`.
export function collectStderr(child) {
  const collected = { text: "" };
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => {
    collected.text += chunk;
  });
  return collected;
}
