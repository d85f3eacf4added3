// What a screen-reader user hears and where the keyboard focus stays: the same announcement
// twice in a row still changes the live region, and after a refused action inside an open
// dialog the focus stays in the dialog.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { scenarioEnv } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { Database, databasePath, literal } from "../lib/database.mjs";
import { screenOf } from "../lib/screen.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";
const { env } = scenarioEnv("announcements", { make: !skip });
const database = new Database(databasePath(env.XDG_DATA_HOME));

let program;
let page;

const add = (title) => program.call("create_task", { input: { title, note: "", dueAt: null, subtasks: [] } });

async function showView(label) {
  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: new RegExp(`^${label}( \\d+ tâches)?(, vue affichée)?$`) });
  await page.find("heading", { name: label });
}

before(async () => {
  if (skip) return;
  program = await startProgram({ binary, env });
  page = screenOf(program.driver);
  await program.savePreferences({ onboardingDone: true });
  for (const title of ["Arroser les plantes", "Sortir le chien", "Ranger le bureau"]) await add(title);
});

after(async () => {
  await program?.stop();
});

test("completing two tasks in a row announces the second one too", { skip }, async () => {
  const driver = program.driver;
  await showView("Toutes les tâches");
  const region = () => driver.executeScript("return document.querySelector('.sr-only[role=status]').textContent;");
  let card = await page.within("article", { name: "Arroser les plantes" });
  await card.click("button", { name: "Terminée : Arroser les plantes" });
  await waitFor(async () => (await region()) === "Tâche terminée.", { what: "the first announcement" });

  // Every change of the region from here on is recorded.
  await driver.executeScript(`
    window.__regionChanges = 0;
    new MutationObserver((records) => { window.__regionChanges += records.length; })
      .observe(document.querySelector('.sr-only[role=status]'), { childList: true, subtree: true, characterData: true });`);
  card = await page.within("article", { name: "Sortir le chien" });
  await card.click("button", { name: "Terminée : Sortir le chien" });
  await page.gone("article", { name: "Sortir le chien" });
  await waitFor(() => driver.executeScript("return window.__regionChanges > 0;"), {
    what: "a change of the live region for the second announcement",
  });
  assert.equal(await region(), "Tâche terminée.");
});

test("a refused delete keeps the focus inside its dialog", { skip }, async () => {
  const driver = program.driver;
  const title = "Ranger le bureau";
  const card = await page.within("article", { name: title });
  await card.click("button", { name: `Supprimer : ${title}` });
  const dialog = await page.within("dialog", { name: "Supprimer cette tâche ?" });
  // Changed behind the window's back: the delete is refused with the stale-version message.
  const { id } = await database.task(title);
  await database.query(`UPDATE tasks SET version = version + 1 WHERE id = ${literal(id)}`);
  await dialog.click("button", { name: "Supprimer la tâche" });
  await dialog.find("alert", { text: "Cette tâche a changé. Actualisez la liste avant de réessayer." });
  const focus = () =>
    driver.executeScript(`
      const active = document.activeElement;
      return { inDialog: !!(active && active.closest('dialog[open]')), text: active ? active.textContent.trim() : null };`);
  await waitFor(async () => (await focus()).inDialog, { what: "the focus back inside the dialog" });
  assert.deepEqual(await focus(), { inDialog: true, text: "Supprimer la tâche" });
  assert.notEqual(await database.task(title), null);
});
