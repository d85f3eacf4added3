// The main window's everyday flows on the real program, driven as a user drives them: by
// the buttons' labels and the fields' labels. Each step checks what the window shows and
// what the program wrote to its database file. The steps follow one another as a user's
// session does: each one starts from what the one before left.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startProgram, programBinary } from "../lib/program.mjs";
import { Database, databasePath, literal } from "../lib/database.mjs";
import { focusedName, pressCtrl, screenOf, textShown } from "../lib/screen.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

// Folders of this file alone, so that the tasks added here never reach the other scenarios.
const home = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", "main-flows");
if (!skip) {
  for (const name of ["data", "config", "cache"]) {
    mkdirSync(join(home, name), { recursive: true });
  }
}
process.env.XDG_DATA_HOME = join(home, "data");
process.env.XDG_CONFIG_HOME = join(home, "config");
process.env.XDG_CACHE_HOME = join(home, "cache");

const FIRST = "Préparer le rendez-vous";
const SECOND = "Appeler le garage";
const RENAMED = "Appeler le garage avant midi";
const TITLE_FIELD = "Que veux-tu faire ? (obligatoire)";
const FAILED = /^L'action n'a pas abouti\./;

let program;
let page;
const database = new Database(databasePath(process.env.XDG_DATA_HOME));

before(async () => {
  if (skip) return;
  program = await startProgram({ binary });
  // The session starts on the main window, the only one the program opens by itself.
  const search = await program.driver.executeScript("return window.location.search;");
  assert.equal(search, "");
  page = screenOf(program.driver);
});

after(async () => {
  await program?.stop();
});

// The open dialog of that title.
const dialog = (name) => page.within("dialog", { name });

// The card of a task, found by its title as the card's heading gives it.
const card = (title) => page.within("article", { name: title });

async function showView(label) {
  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: new RegExp(`^${label}( \\d+ tâches)?(, vue affichée)?$`) });
  await page.find("heading", { name: label });
}

// Waits for the polite announcement of the last action.
async function announced(text) {
  await waitFor(async () => (await page.all("status", { text })).length > 0, {
    what: `the announcement "${text}"`,
  });
}

test("a new user is welcomed, and the list starts empty", { skip }, async () => {
  const welcome = await dialog("Bienvenue dans Vantoli");
  // Nothing can be added before the welcome is through.
  const add = await page.find("button", { name: /^Nouvelle tâche/ });
  assert.equal(await add.isEnabled(), false);
  await pressCtrl(program.driver, "n");
  await welcome.click("button", { name: "Commencer" });
  await page.gone("dialog", { name: "Bienvenue dans Vantoli" });
  // The shortcut typed during the welcome opened nothing behind it.
  assert.deepEqual(await page.all("dialog"), []);
  assert.equal((await database.preferences()).onboardingDone, true);

  // The brand announcement is for users who were welcomed before it existed.
  assert.deepEqual(await page.all("region", { name: "Nouveau logo et nouvelles couleurs" }), []);

  await page.find("heading", { name: "Maintenant" });
  await page.waitForText("Aucune tâche en cours. Choisis celle à laquelle tu veux te consacrer.");
  await waitFor(() => add.isEnabled(), { what: "the add button to be enabled" });
  assert.equal(await database.taskCount(), 0);
});

test("adding a task from the top bar, with a note and steps", { skip }, async () => {
  await page.click("button", { name: "Nouvelle tâche Ctrl / ⌘ N" });
  const editor = await dialog("Nouvelle tâche");
  // The title field takes the focus as the dialog opens.
  await waitFor(async () => (await focusedName(program.driver)) === TITLE_FIELD, {
    what: "the focus in the title field",
  });

  // A title of spaces alone is refused in the dialog and saves nothing.
  await editor.type(TITLE_FIELD, "   ");
  await editor.click("button", { name: "Ajouter la tâche" });
  const refusal = await editor.find("alert");
  assert.equal(
    await textShown(program.driver, refusal),
    "Ajoute un titre pour enregistrer la tâche.",
  );
  assert.equal(await database.taskCount(), 0);

  const title = await editor.find("textbox", { name: TITLE_FIELD });
  await title.clear();
  await title.sendKeys(FIRST);
  await editor.click("button", { name: "Ajouter des détails facultatifs" });
  await editor.type("Où j'en étais", "Trouver le dossier bleu");
  await editor.type("Sous-tâches — une par ligne", "Relire les notes\nImprimer le dossier");
  await editor.click("button", { name: "Ajouter la tâche" });

  await page.gone("dialog", { name: "Nouvelle tâche" });
  await page.find("heading", { name: "Toutes les tâches" });
  const added = await page.within("region", { name: "Tâche ajoutée" });
  await added.waitForText("Tâche ajoutée. Tu peux la démarrer quand tu le souhaites.");
  const shown = await added.within("article", { name: FIRST });
  const text = await shown.text();
  for (const part of [
    "À faire",
    "Où j'en étais Trouver le dossier bleu",
    "0 sur 2 sous-tâches faites",
  ]) {
    assert.ok(text.includes(part), `the new card shows "${part}": ${text}`);
  }
  await announced("Tâche ajoutée.");

  const stored = await database.task(FIRST);
  assert.equal(stored.status, "todo");
  assert.equal(stored.note, "Trouver le dossier bleu");
  assert.equal(stored.version, 1);
  assert.equal(stored.due_at, null);
  assert.deepEqual(
    stored.subtasks.map((step) => [step.title, step.is_done]),
    [
      ["Relire les notes", 0],
      ["Imprimer le dossier", 0],
    ],
  );
});

test("Ctrl+N opens a new task from another view, and Enter adds it", { skip }, async () => {
  await showView("Aujourd’hui");
  await pressCtrl(program.driver, "n");
  const editor = await dialog("Nouvelle tâche");
  await editor.type(TITLE_FIELD, SECOND);
  const title = await editor.find("textbox", { name: TITLE_FIELD });
  await title.sendKeys(Key.ENTER);

  await page.gone("dialog", { name: "Nouvelle tâche" });
  await page.find("heading", { name: "Toutes les tâches" });
  const added = await page.within("region", { name: "Tâche ajoutée" });
  await added.find("article", { name: SECOND });
  // The task added before is in the list below the confirmation.
  const list = await page.within("region", { name: "Toutes les tâches" });
  await list.find("article", { name: FIRST });

  const stored = await database.task(SECOND);
  assert.equal(stored.status, "todo");
  assert.equal(stored.note, "");
  assert.deepEqual(stored.subtasks, []);
  assert.equal(await database.taskCount(), 2);
});

test("starting a task brings it into the focus view", { skip }, async () => {
  const first = await card(FIRST);
  await first.click("button", { name: `Démarrer : ${FIRST}` });

  await page.find("heading", { name: "Maintenant" });
  const focus = await page.within("region", { name: FIRST });
  await focus.waitForText("TA TÂCHE EN COURS");
  await focus.waitForText("moins d’une minute");
  await focus.waitForText("Trouver le dossier bleu");
  await focus.find("button", { name: "Mettre en pause" });
  await announced("Tâche démarrée.");

  const stored = await database.task(FIRST);
  assert.equal(stored.status, "in_progress");
  assert.notEqual(stored.started_at, null);
  assert.equal(stored.version, 2);
});

test("ticking a step in the focus view", { skip }, async () => {
  const focus = await page.within("region", { name: FIRST });
  const box = await focus.find("checkbox", { name: "Relire les notes" });
  assert.equal(await box.isSelected(), false);
  await box.click();
  await waitFor(() => box.isSelected(), { what: "the step to show as done" });
  await focus.waitForText("1 sur 2 sous-tâches faites");

  const [done, open] = (await database.task(FIRST)).subtasks;
  assert.equal(done.is_done, 1);
  assert.notEqual(done.completed_at, null);
  assert.equal(open.is_done, 0);
});

test("starting another task asks first, and pauses the one in progress", { skip }, async () => {
  await showView("Toutes les tâches");
  const second = await card(SECOND);

  // Cancelling leaves everything as it was.
  await second.click("button", { name: `Démarrer : ${SECOND}` });
  let confirm = await dialog("Changer de tâche ?");
  await confirm.waitForText(
    `« ${FIRST} » sera mise en pause. Tu pourras la reprendre plus tard.`,
  );
  await confirm.click("button", { name: "Annuler" });
  await page.gone("dialog", { name: "Changer de tâche ?" });
  assert.equal((await database.task(FIRST)).status, "in_progress");
  assert.equal((await database.task(SECOND)).status, "todo");

  await second.click("button", { name: `Démarrer : ${SECOND}` });
  confirm = await dialog("Changer de tâche ?");
  await confirm.click("button", { name: "Mettre en pause et démarrer" });
  await page.gone("dialog", { name: "Changer de tâche ?" });

  await page.find("heading", { name: "Maintenant" });
  await page.within("region", { name: SECOND });
  const [first, now] = [await database.task(FIRST), await database.task(SECOND)];
  assert.equal(first.status, "paused");
  assert.notEqual(first.paused_at, null);
  assert.equal(now.status, "in_progress");
});

test("pausing the task in progress empties the focus view", { skip }, async () => {
  const focus = await page.within("region", { name: SECOND });
  await focus.click("button", { name: "Mettre en pause" });
  await page.waitForText("Aucune tâche en cours. Choisis celle à laquelle tu veux te consacrer.");
  await announced("Tâche mise en pause.");
  // The focus goes back to the view's heading rather than to a button that is gone.
  await waitFor(async () => (await focusedName(program.driver)) === "Maintenant", {
    what: "the focus on the heading",
  });
  const stored = await database.task(SECOND);
  assert.equal(stored.status, "paused");
  assert.notEqual(stored.paused_at, null);

  // Both wait to be taken up again.
  await page.click("button", { name: "Choisir une tâche" });
  await page.find("heading", { name: "Toutes les tâches" });
  for (const title of [FIRST, SECOND]) {
    const paused = await card(title);
    await paused.waitForText("En pause");
    await paused.find("button", { name: `Reprendre : ${title}` });
  }
});

test("completing a task moves it to the finished ones", { skip }, async () => {
  const first = await card(FIRST);
  await first.click("button", { name: `Terminée : ${FIRST}` });
  await page.gone("article", { name: FIRST });
  await announced("Tâche terminée.");
  const stored = await database.task(FIRST);
  assert.equal(stored.status, "done");
  assert.notEqual(stored.completed_at, null);

  await showView("Terminées");
  const done = await card(`Terminée ${FIRST}`);
  await done.find("button", { name: `Rouvrir : ${FIRST}` });
});

test("reopening a finished task asks first and brings it back", { skip }, async () => {
  const done = await card(`Terminée ${FIRST}`);
  await done.click("button", { name: `Rouvrir : ${FIRST}` });
  const confirm = await dialog("Rouvrir cette tâche ?");
  await confirm.waitForText(`« ${FIRST} » reviendra dans les tâches à faire.`);
  await confirm.click("button", { name: "Rouvrir la tâche" });
  await page.gone("dialog", { name: "Rouvrir cette tâche ?" });

  await page.waitForText("Les tâches terminées apparaîtront ici.");
  const stored = await database.task(FIRST);
  assert.equal(stored.status, "todo");
  assert.equal(stored.completed_at, null);

  await showView("Toutes les tâches");
  const back = await card(FIRST);
  await back.waitForText("À faire");
});

test("deleting a task asks first and removes it with its steps", { skip }, async () => {
  const { id } = await database.task(FIRST);
  const first = await card(FIRST);
  await first.click("button", { name: `Supprimer : ${FIRST}` });
  const confirm = await dialog("Supprimer cette tâche ?");
  await confirm.waitForText(
    `« ${FIRST} » et ses sous-tâches seront supprimées définitivement.`,
  );
  await confirm.click("button", { name: "Supprimer la tâche" });
  await page.gone("dialog", { name: "Supprimer cette tâche ?" });
  await page.gone("article", { name: FIRST });
  await waitFor(async () => (await focusedName(program.driver)) === "Toutes les tâches", {
    what: "the focus on the heading",
  });

  assert.equal(await database.task(FIRST), null);
  const steps = await database.query(`SELECT id FROM subtasks WHERE task_id = ${literal(id)}`);
  assert.deepEqual(steps, []);
  assert.equal(await database.taskCount(), 1);
});

test("an action on a task changed elsewhere fails with the error banner", { skip }, async () => {
  const stale = await card(SECOND);
  // Another writer renames the task behind the window's back; the card still shows the
  // version it was given.
  const before = await database.task(SECOND);
  await database.query(
    `UPDATE tasks SET title = ${literal(RENAMED)}, version = version + 1
     WHERE id = ${literal(before.id)}`,
  );

  await stale.click("button", { name: `Reprendre : ${SECOND}` });
  const banner = await page.find("alert", { text: FAILED });
  assert.equal(
    await textShown(program.driver, banner),
    "L'action n'a pas abouti. Cette tâche a changé. Actualisez la liste avant de réessayer." +
      " Actualiser les données",
  );
  // Nothing of the refused start was written.
  const after = await database.task(RENAMED);
  assert.equal(after.status, "paused");
  assert.equal(after.version, before.version + 1);
  // The window caught up with what the database holds, and still shows the failure.
  await card(RENAMED);
  await page.gone("article", { name: SECOND });
  await page.find("alert", { text: FAILED });

  await page.click("button", { name: "Actualiser les données" });
  await page.gone("alert", { text: FAILED });

  // From the card now shown the same action goes through.
  const fresh = await card(RENAMED);
  await fresh.click("button", { name: `Reprendre : ${RENAMED}` });
  await page.find("heading", { name: "Maintenant" });
  await page.within("region", { name: RENAMED });
  assert.equal((await database.task(RENAMED)).status, "in_progress");
});
