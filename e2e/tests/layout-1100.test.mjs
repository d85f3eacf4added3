// No view is wider than a 1100x780 window: every view, every settings tab and the task
// editor, in every theme, at text scales 1, 1.25 and 1.5, with and without the dyslexia font.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { programBinary } from "../lib/program.mjs";
import { assertNothingWider, startLayoutProgram } from "../lib/layout.mjs";

const skip = programBinary() ? false : "the vantoli program is not built";
let program;

before(async () => {
  if (!skip) ({ program } = await startLayoutProgram("layout-1100"));
});

after(async () => {
  await program?.stop();
});

test("no view is wider than a 1100x780 window, in any look", { skip }, async () => {
  const layouts = await assertNothingWider(program, 1100, 780);
  assert.deepEqual([...layouts].sort(), ["compact", "wide"]);
});
