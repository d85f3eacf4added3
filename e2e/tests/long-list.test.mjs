// A list longer than the screen draws in full only the cards near it; every task still has its
// card, named by its title, and the keyboard walks the cards in order as far as the list goes.
// A dialog over such a list is modal by its own means: the page behind takes neither the
// pointer nor the focus, and Escape closes it.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { scenarioEnv } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { focusedName, screenOf } from "../lib/screen.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";
const { env } = scenarioEnv("long-list", { make: !skip });

const COUNT = 60;
const title = (i) => `Tâche longue n° ${String(i).padStart(2, "0")}`;
const steps = ["Lire", "Écrire", "Relire"];

let program;
let page;

before(async () => {
  if (skip) return;
  program = await startProgram({ binary, env });
  page = screenOf(program.driver);
  await program.savePreferences({ onboardingDone: true });
  for (let i = 1; i <= COUNT; i += 1) {
    await program.call("create_task", { input: { title: title(i), note: "", dueAt: null, subtasks: steps } });
  }
  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: "Toutes les tâches" });
  await page.find("heading", { name: "Toutes les tâches" });
});

after(async () => {
  await program?.stop();
});

// Each card in list order: its accessible name (its heading) and whether it is drawn in full.
const CARDS = `return Array.from(document.querySelectorAll('.task-list article')).map((card) => ({
  name: document.getElementById(card.getAttribute('aria-labelledby')).textContent.trim(),
  full: !!card.querySelector('.task-actions'),
}));`;

test("every task keeps its card, but only the cards near the screen are drawn in full", { skip }, async () => {
  const driver = program.driver;
  let cards = [];
  await waitFor(
    async () => {
      cards = await driver.executeScript(CARDS);
      return cards.length === COUNT && !cards.at(-1).full;
    },
    { what: "the list with its last card drawn by its heading" },
  );
  assert.deepEqual(
    cards.map((c) => c.name),
    Array.from({ length: COUNT }, (_, i) => title(i + 1)),
  );
  assert.equal(cards[0].full, true);
  // The page's find reaches a card drawn by its heading only.
  const found = await driver.executeScript(
    "const hit = window.find(arguments[0]); const text = String(window.getSelection());" +
      "window.getSelection().removeAllRanges(); return hit && text;",
    title(COUNT),
  );
  assert.equal(found, title(COUNT));
  // The last card is found by role and name like any other, and drawn in full once scrolled to.
  await page.find("article", { name: title(COUNT) });
  // Scrolled to in the page: a far card is drawn again with all its parts soon after it shows.
  await driver.executeScript("Array.from(document.querySelectorAll('.task-list article')).at(-1).scrollIntoView({ block: 'center' });");
  await waitFor(async () => (await driver.executeScript(CARDS)).at(-1).full, { what: "the last card drawn in full" });
  await page.find("button", { name: `Démarrer : ${title(COUNT)}` });
  const card = await page.within("article", { name: title(COUNT) });
  await card.find("checkbox", { name: "Relire" });
  await driver.executeScript("window.scrollTo(0, 0);");
});

test("Tab walks every card in order, past the cards first drawn", { skip }, async () => {
  const driver = program.driver;
  await page.find("button", { name: `Démarrer : ${title(1)}` });
  // Focused in the page: a far card's control is drawn again in full as it takes the focus.
  await driver.executeScript("document.querySelector(`[aria-label=\"${arguments[0]}\"]`).focus();", `Démarrer : ${title(1)}`);
  // Each card: Démarrer, Terminée, Modifier, Supprimer and three step boxes.
  const seen = [];
  for (let press = 0; press < 7 * 30; press += 1) {
    const name = await focusedName(driver);
    const match = /^Démarrer : (.*)$/.exec(name);
    if (match) seen.push(match[1]);
    await driver.actions().sendKeys(Key.TAB).perform();
  }
  assert.deepEqual(
    seen,
    Array.from({ length: 30 }, (_, i) => title(i + 1)),
  );
});

test("a dialog over the list keeps the pointer and the focus, and Escape closes it", { skip }, async () => {
  const driver = program.driver;
  await driver.executeScript("window.scrollTo(0, 0);");
  await page.click("button", { name: `Supprimer : ${title(1)}` });
  const dialog = await page.find("dialog", { name: "Supprimer cette tâche ?" });
  assert.equal(await dialog.getAttribute("aria-modal"), "true");
  assert.equal(await focusedName(driver), "Fermer cette boîte");

  // A click where the page's new-task button is lands on the layer over the page.
  const hit = await driver.executeScript(`
    const button = document.querySelector('header.topbar .add-button');
    const box = button.getBoundingClientRect();
    const element = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return element.className;`);
  assert.equal(hit, "dialog-layer");
  await driver.actions().move({ x: 5, y: 5 }).click().perform();
  assert.equal(await focusedName(driver), "Fermer cette boîte");
  await page.find("dialog", { name: "Supprimer cette tâche ?" });

  // Tab stays inside: Fermer, Annuler, Supprimer la tâche, then Fermer again.
  const names = [];
  for (let press = 0; press < 3; press += 1) {
    await driver.switchTo().activeElement().sendKeys(Key.TAB);
    names.push(await focusedName(driver));
  }
  assert.deepEqual(names, ["Annuler", "Supprimer la tâche", "Fermer cette boîte"]);

  await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  await page.gone("dialog", { name: "Supprimer cette tâche ?" });
  assert.equal(await focusedName(driver), `Supprimer : ${title(1)}`);
  await page.find("article", { name: title(1) });
});
