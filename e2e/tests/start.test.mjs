// Start-up without the WebDriver: --autostart is the only argument the program reads (the
// options GApplication would take for itself are not), and a data folder that cannot be made
// stops the start with the fatal message and the folder's own error.

import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { assertNoGlibProblems, checkedEnv, collectStderr } from "../lib/glib.mjs";
import { programBinary } from "../lib/program.mjs";
import { run, startGroup, stopGroup } from "../lib/processes.mjs";
import { programWindow } from "../lib/windows.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

const home = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", "start");

function env(dataHome) {
  const base = { ...process.env, XDG_DATA_HOME: dataHome, LC_ALL: "C" };
  delete base.WEBKIT_INSPECTOR_SERVER;
  return checkedEnv(base);
}

let child;
after(async () => {
  await stopGroup(child);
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

test("a data folder that cannot be made stops the start with its own error", { skip }, async () => {
  mkdirSync(home, { recursive: true });
  const file = join(home, "not-a-folder");
  writeFileSync(file, "");
  const result = await run(binary, [], { timeout: 20000, env: env(file) });
  assert.equal(result.code, 101, result.stderr);
  assert.equal(
    result.stderr.trim(),
    "Vantoli n’a pas pu démarrer. Consulte docs/RECOVERY.md sans supprimer la base locale.: " +
      `${file}: Not a directory`,
  );
});
