// Every call from the page gets exactly one answer, even when the shell cannot read it as
// sent: a title holding a lone UTF-16 surrogate (which JSON.stringify writes as an escape) is
// read with U+FFFD in its place, and a message the shell cannot parse at all is rejected with
// an error object naming the cause.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ownFolders } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { Database, databasePath } from "../lib/database.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

ownFolders("bridge-answers", { make: !skip });

let program;
const database = new Database(databasePath(process.env.XDG_DATA_HOME));

before(async () => {
  if (skip) return;
  program = await startProgram({ binary });
});

after(async () => {
  await program?.stop();
});

// Runs `body` (script text using `invoke`) in the page and settles with its promise.
function inPage(body) {
  return program.driver.executeAsyncScript(`
    const done = arguments[0];
    const invoke = window.__VANTOLI_INTERNALS__.invoke;
    const settle = (ok) => (value) => done({
      ok,
      isError: value instanceof Error,
      value: value instanceof Error ? value.message : value,
    });
    (${body})().then(settle(true), settle(false));`);
}

test("a lone surrogate in a title is saved as U+FFFD and the call is answered", { skip }, async () => {
  const answer = await inPage(`() => invoke("create_task", {
      input: { title: "a" + String.fromCharCode(0xd800) + "b" + String.fromCharCode(0xdc00),
               note: "", dueAt: null, subtasks: [] } })`);
  assert.equal(answer.ok, true, JSON.stringify(answer));
  assert.deepEqual(answer.value.tasks.map((t) => t.title), ["a\ufffdb\ufffd"]);
  assert.equal(await database.taskCount(), 1);
  // The interface still takes calls afterwards.
  assert.equal((await program.call("get_snapshot")).tasks.length, 1);
});

test("a message the shell cannot parse is rejected with an error object", { skip }, async () => {
  // The page's own bridge writes the message; here its text comes out cut short.
  const answer = await inPage(`() => {
      const write = JSON.stringify;
      JSON.stringify = (value) => {
        JSON.stringify = write;
        return write(value).slice(0, -2);
      };
      return invoke("get_snapshot", { a: 1 });
    }`);
  assert.deepEqual(answer, {
    ok: false,
    isError: true,
    value: "malformed bridge message: not JSON",
  });
});
