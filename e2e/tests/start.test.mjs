// Start-up without the WebDriver: --autostart is the only argument the program reads (the
// options GApplication would take for itself are not), and a data folder that cannot be made
// stops the start with the fatal message and the folder's own error, on the standard error
// stream and in a dialog the user closes. Two starts on one data folder never both run, even
// with no session bus between them.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { programApp } from "../lib/accessibility.mjs";
import { clickAccessible, waitForAccessible } from "../lib/desktop.mjs";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { programBinary } from "../lib/program.mjs";
import { run, startGroup, stopGroup } from "../lib/processes.mjs";
import { startBus, startXServer } from "../lib/session.mjs";
import { programWindow } from "../lib/windows.mjs";
import { waitFor, within } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

const home = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", "start");

function env(dataHome) {
  const base = { ...process.env, XDG_DATA_HOME: dataHome, LC_ALL: "C" };
  delete base.WEBKIT_INSPECTOR_SERVER;
  return checkedEnv(base);
}

let child;
const others = [];
after(async () => {
  await stopGroup(child);
  for (const other of others.reverse()) {
    await other.stop();
  }
});

test("an option of GApplication's own is an ordinary argument: the window opens", { skip }, async () => {
  const data = join(home, "service");
  mkdirSync(data, { recursive: true });
  child = startGroup(binary, ["--gapplication-service"], {
    env: env(data),
    stdio: ["ignore", "ignore", "pipe"],
  });
  const stderr = collectStderr(child);
  await programWindow("Vantoli", { timeout: 20000 });
  await stopGroup(child);
  assertNoGlibProblems(stderr.text);
});

const failed = "Vantoli n’a pas pu démarrer. Consulte docs/RECOVERY.md sans supprimer la base locale.";

// Starts the program on a data folder that is a file; resolves the child, its standard error
// and its exit code to come.
function startOnAFile(name) {
  mkdirSync(home, { recursive: true });
  const file = join(home, name);
  writeFileSync(file, "");
  child = startGroup(binary, [], { env: env(file), stdio: ["ignore", "ignore", "pipe"] });
  const stderr = collectStderr(child);
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  return { file, stderr, exited };
}

test("a start that fails shows its message in a dialog, and ends with 101 once it is closed", { skip }, async () => {
  const { file, stderr, exited } = startOnAFile("not-a-folder");
  await programWindow("Vantoli", { timeout: 20000 });
  await waitForAccessible(programApp, { role: "label", name: failed });
  await waitForAccessible(programApp, { role: "label", name: `${file}: Not a directory` });
  // The line is on the standard error stream already, and the program waits for the user.
  assert.equal(stderr.text.trim(), `${failed}: ${file}: Not a directory`);
  assert.equal(child.exitCode, null);

  await clickAccessible(await waitForAccessible(programApp, { role: "push button", name: "Fermer" }));
  assert.equal(await within(exited, 10000, "the end of the program"), 101);
  assert.equal(stderr.text.trim(), `${failed}: ${file}: Not a directory`);
  assertNoGlibProblems(stderr.text);
});

test("the end of the session closes the dialog: the program still ends with 101", { skip }, async () => {
  const { stderr, exited } = startOnAFile("not-a-folder-either");
  await programWindow("Vantoli", { timeout: 20000 });
  child.kill("SIGTERM");
  assert.equal(await within(exited, 10000, "the end of the program"), 101);
  assertNoGlibProblems(stderr.text);
});

test("two starts on one data folder without a bus between them: the second stops, the first runs on", { skip }, async () => {
  const data = join(home, "shared");
  mkdirSync(data, { recursive: true });
  const unavailable =
    "La base locale est indisponible. Fermez les autres instances de Vantoli et réessayez. Ne supprimez pas vos données.";
  // A screen of its own: what the programs' accessibility buses leave on it goes with it.
  const display = await startXServer();
  others.push(display);
  // A bus each: neither sees the other's name, as with no session bus at all.
  const start = async () => {
    const bus = await startBus(display.env);
    others.push(bus);
    const program = startGroup(binary, [], {
      env: checkedEnv({
        ...display.env,
        XDG_DATA_HOME: data,
        LC_ALL: "C",
        DBUS_SESSION_BUS_ADDRESS: bus.address,
      }),
      stdio: ["ignore", "ignore", "pipe"],
    });
    others.push({ stop: () => stopGroup(program) });
    const stderr = collectStderr(program);
    const exited = new Promise((resolve) => program.once("exit", (code) => resolve(code)));
    return { program, stderr, exited };
  };
  const first = await start();
  await waitFor(
    async () => {
      const found = await run("xdotool", ["search", "--onlyvisible", "--name", "^Vantoli$"], {
        env: display.env,
      });
      return found.stdout.trim() !== "";
    },
    { timeout: 20000, what: "the first start's window" },
  );
  const second = await start();
  await waitFor(() => second.stderr.text.includes("\n"), { timeout: 20000, what: "the second start's message" });
  assert.equal(second.stderr.text.trim(), `${failed}: ${unavailable}`);
  second.program.kill("SIGTERM");
  assert.equal(await within(second.exited, 10000, "the end of the second start"), 101);
  assert.equal(first.program.exitCode, null);
  assertNoGlibProblems(first.stderr.text);
  assertNoGlibProblems(second.stderr.text);
});
