// What a blind user hears: Orca run headless with its speech logged, the program used from the
// keyboard from a fresh profile on. Each row is one thing the user does and what Orca must say
// then (in that order, among what it says), must end on, or must never say. The rows run in
// order on one program: each starts where the one before left the user. The rows hold for
// Orca 43 (Debian 12) and Orca 48 (Debian 13); a button is a "push button" to the first and a
// "button" to the second.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { Database, databasePath, literal } from "../lib/database.mjs";
import { scenarioEnv } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { orcaMissing, startOrca } from "../lib/orca.mjs";
import { run } from "../lib/processes.mjs";
import { waitFor } from "../lib/wait.mjs";
import { programWindow } from "../lib/windows.mjs";

const binary = programBinary();
const missing = orcaMissing();
const skip = !binary ? "the vantoli program is not built" : missing ? `${missing} is missing` : false;
const { home, env } = scenarioEnv("orca-speech", { make: !skip });

let orca;
let program;

const endOfToday = () => {
  const end = new Date();
  end.setHours(23, 59, 0, 0);
  return end.getTime();
};
const addTask = (title, { due = null, steps = [] } = {}) =>
  program.call("create_task", { input: { title, note: "", dueAt: due, subtasks: steps } });

// Moves the keyboard focus to a control the way Tab would, without counting the Tabs, once
// the control is drawn.
const focusControl = (script) =>
  waitFor(
    () => program.driver.executeScript(`const control = (${script})(); if (!control) return false; control.focus(); return true;`),
    { what: `the control ${script}` },
  );
const navButton = (label) =>
  `() => [...document.querySelectorAll("nav button")].find((b) => b.textContent.includes(${JSON.stringify(label)})) ?? null`;
const stepBox = (title) =>
  `() => [...document.querySelectorAll("label")].find((l) => l.textContent.includes(${JSON.stringify(title)}))?.querySelector("input") ?? null`;
// The main window's or the reminder window's page (?reminder=1) takes the driver's calls.
const useWindow = (reminder) =>
  waitFor(
    async () => {
      for (const handle of await program.driver.getAllWindowHandles()) {
        await program.driver.switchTo().window(handle);
        const search = await program.driver.executeScript("return window.location.search;");
        if ((search === "?reminder=1") === reminder) return true;
      }
      return false;
    },
    { what: reminder ? "the reminder window" : "the main window" },
  );
// The reminder window allowed, and the task in progress's next reminder its third, due now.
async function openReminderWindow() {
  const { preferences, tasks } = await program.call("get_snapshot");
  await program.call("save_preferences", {
    preferences: { ...preferences, remindersEnabled: true, optionalWindow: true, privacyMode: false, calmMode: false,
      theme: "light", notificationsEnabled: false, quietStart: 0, quietEnd: 0 },
  });
  const working = tasks.find((task) => task.status === "in_progress");
  await new Database(databasePath(env.XDG_DATA_HOME)).query(
    "UPDATE reminder_state SET stage = 2, next_due_at = 0, snooze_until = NULL " +
      `WHERE task_id = ${literal(working.id)}`,
  );
  const window = await programWindow("Vantoli — un rappel", { timeout: 20000 });
  await run("xdotool", ["windowfocus", "--sync", window]);
  await useWindow(true);
}
const focusedStep = () =>
  program.driver.executeScript(
    "const a = document.activeElement; return a && a.type === 'checkbox' ? a.closest('label').textContent.trim() : null;",
  );

const ROWS = [
  {
    what: "ticking « Masquer les titres… » in the welcome dialog",
    act: () => orca.press("space"),
    says: ["Les titres sont masqués dans les notifications système."],
  },
  {
    what: "Entrée on « Commencer »",
    act: () => orca.press("Tab", "Tab", "Tab", "Return"),
    says: ["Bienvenue. Tu peux ajouter ta première tâche.", "Maintenant"],
  },
  {
    what: "the quick-add shortcut",
    act: () => orca.shortcut("ctrl+shift+space"),
    endsOn: /^Que veux-tu faire \? \(obligatoire\) entry/,
    never: /invalid/,
  },
  {
    what: "Entrée with no title yet",
    act: () => orca.press("Return"),
    says: ["Ajoute un titre pour enregistrer la tâche."],
  },
  {
    what: "a title typed, then Entrée",
    act: async () => {
      await orca.type("Arroser les plantes");
      await orca.press("Return");
    },
    says: ["Tâche ajoutée.", "Toutes les tâches"],
  },
  {
    what: "h once the editor has closed",
    act: () => orca.press("h"),
    // Orca 48 says the level without "level", after the region it enters.
    says: [/Arroser les plantes heading (level )?2/],
  },
  {
    what: "Démarrer on the new card",
    act: () => orca.press("Tab", "Return"),
    says: ["Tâche démarrée.", "Maintenant"],
  },
  {
    what: "the selected view, reached in the navigation",
    act: () => focusControl(navButton("Maintenant")),
    says: [/Maintenant, vue affichée (push )?button/],
  },
  {
    what: "a task due today added while « Aujourd’hui » has the focus",
    act: async () => {
      await focusControl(navButton("Aujourd’hui"));
      await orca.settle({ quiet: 800 });
      orca.mark();
      await addTask("Appeler la banque", { due: endOfToday() });
    },
    says: [/Aujourd’hui 2 tâches (push )?button/],
  },
  {
    what: "Entrée on « Toutes les tâches »",
    act: async () => {
      await focusControl(navButton("Toutes les tâches"));
      await orca.settle({ quiet: 800 });
      orca.mark();
      await orca.press("Return");
    },
    says: ["Toutes les tâches"],
  },
  {
    what: "Space on a card's step",
    act: async () => {
      await addTask("Ranger le bureau", { steps: ["Trier les papiers", "Vider la corbeille"] });
      await focusControl(stepBox("Trier les papiers"));
      await orca.settle({ quiet: 800 });
      orca.mark();
      await orca.press("space");
    },
    says: ["Sous-tâche enregistrée."],
    focus: "Trier les papiers",
  },
  {
    what: "Space on the next step: the same announcement again",
    act: async () => {
      await orca.press("Tab");
      orca.mark();
      await orca.press("space");
    },
    says: ["Sous-tâche enregistrée."],
    focus: "Vider la corbeille",
  },
  {
    what: "Entrée on « Paramètres », then a setting ticked",
    act: async () => {
      await focusControl(navButton("Paramètres"));
      await orca.settle({ quiet: 800 });
      orca.mark();
      await orca.press("Return");
      await focusControl(stepBox("Police à lettres espacées"));
      await orca.press("space");
    },
    says: ["Paramètres", /Modifications non enregistrées : .*\./],
  },
  {
    what: "« Enregistrer les paramètres »",
    act: async () => {
      await focusControl(
        `() => [...document.querySelectorAll("button")].find((b) => b.textContent === "Enregistrer les paramètres") ?? null`,
      );
      await orca.settle({ quiet: 800 });
      orca.mark();
      await orca.press("Return");
    },
    says: ["Paramètres enregistrés."],
  },
  {
    what: "an answer in the reminder window, which closes at once",
    act: async () => {
      await openReminderWindow();
      await focusControl(`() => [...document.querySelectorAll("button")].find((b) => b.textContent === "Toujours dessus") ?? null`);
      await orca.settle({ quiet: 800 });
      orca.mark();
      await orca.press("Return");
    },
    says: ["Ta réponse est enregistrée."],
  },
];

before(async () => {
  if (skip) return;
  // Orca first, as on a desktop where it runs before the program.
  orca = await startOrca(join(home, "orca"));
  await orca.settle();
  orca.mark();
  program = await startProgram({ binary, env });
  // Keys go to the window with the X focus, which earlier runs on this display may have left
  // elsewhere (no window manager gives it).
  const window = await programWindow("Vantoli");
  await run("xdotool", ["mousemove", "--window", window, "20", "20"]);
  await run("xdotool", ["windowfocus", "--sync", window]);
  await orca.waitToHear(/^Masquer les titres dans les notifications système check box/, { timeout: 30000 });
  await orca.settle();
});

after(async () => {
  await program?.stop();
  await orca?.stop();
});

// Never said in any row: an announcement is heard as its text alone, not as the object the
// shell says it through (Orca 48 says an info bar's role after its name).
const NEVER = /\binfo bar\b/;

// What was said about the program: Orca 48 adds its own switch of mode after the focus moves.
const MODES = new Set(["Focus mode", "Browse mode"]);
const said = (heard) => heard.filter((line) => !MODES.has(line));

// True when `heard` holds each expected text in order, within one utterance or across several.
function inOrder(heard, expected) {
  const text = heard.join(" ");
  let from = 0;
  for (const one of expected) {
    const found = typeof one === "string" ? text.indexOf(one, from) : text.slice(from).search(one) + from;
    if (found < from) return false;
    from = found + (typeof one === "string" ? one.length : 1);
  }
  return true;
}

for (const row of ROWS) {
  test(row.what, { skip, todo: row.todo }, async () => {
    orca.mark();
    await row.act();
    if (row.says) {
      await waitFor(() => inOrder(orca.heard(), row.says), {
        timeout: 15000,
        what: `Orca to say ${row.says.join(" … ")} (heard: ${JSON.stringify(orca.heard())})`,
      }).catch(() => undefined);
    }
    const heard = await orca.settle({ quiet: 1500 });
    console.log(`${row.what}: ${JSON.stringify(heard)}`);
    if (row.says) assert.ok(inOrder(heard, row.says), `expected ${row.says.join(" … ")}, heard ${JSON.stringify(heard)}`);
    if (row.endsOn) assert.match(said(heard).at(-1) ?? "", row.endsOn, `heard ${JSON.stringify(heard)}`);
    if (row.never) assert.ok(!heard.some((line) => row.never.test(line)), `heard ${JSON.stringify(heard)}`);
    assert.ok(!heard.some((line) => NEVER.test(line)), `heard ${JSON.stringify(heard)}`);
    if (row.focus) assert.equal(await focusedStep(), row.focus);
  });
}
