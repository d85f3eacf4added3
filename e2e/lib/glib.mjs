// GLib's own warnings and criticals are faults of the program: the program and the test host
// run with criticals fatal, and their standard error must hold no GLib, Gdk or Gtk warning.

import assert from "node:assert/strict";

// The environment to start the program (or the test host) in.
export function checkedEnv(env = process.env) {
  return { ...env, G_DEBUG: "fatal-criticals" };
}

const PROBLEM = /\b(?:GLib|Gdk|Gtk)(?:-[A-Za-z]+)?-(?:WARNING|CRITICAL)\b/;
// g_warning and g_critical of a library without a log domain (keybinder's, for one):
// "** (org.vantoli.Vantoli:1234): WARNING **: …".
const DOMAINLESS = /\(\S+:\d+\): (?:WARNING|CRITICAL) \*\*/;

// The lines of `text` that report a GLib, Gdk or Gtk warning or critical, or a domainless one.
export function glibProblems(text) {
  return text.split("\n").filter((line) => PROBLEM.test(line) || DOMAINLESS.test(line));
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
