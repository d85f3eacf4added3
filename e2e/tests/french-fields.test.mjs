// The interface is French whatever the desktop's locale: the date and time fields read
// day/month/year and a 24-hour clock, and every message about a field is French, under a
// C locale, an English one and a French one alike. Each locale gets a program of its own
// with fresh folders; a locale the machine lacks is built privately for the run.

import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { scenarioEnv } from "../lib/folders.mjs";
import { Key } from "selenium-webdriver";
import { startProgram, programBinary } from "../lib/program.mjs";
import { Database, databasePath } from "../lib/database.mjs";
import { environmentOf, localeEnv } from "../lib/locale.mjs";
import { run } from "../lib/processes.mjs";
import { screenOf, textShown } from "../lib/screen.mjs";

const binary = programBinary();
const TITLE_FIELD = "Que veux-tu faire ? (obligatoire)";
const NNBSP = "\u202f";

// Keys typed into a date or time field, field by field (the arrow moves to the next one).
async function typeInto(driver, field, parts) {
  await driver.executeScript("arguments[0].focus();", field);
  const keys = parts.flatMap((part, i) => (i === 0 ? [part] : [Key.ARROW_RIGHT, part]));
  await driver.actions().sendKeys(...keys).perform();
}

const fieldState = (driver, field) =>
  driver.executeScript(
    "const f = arguments[0]; return { value: f.value, badInput: f.validity.badInput };",
    field,
  );

for (const name of ["C.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8"]) {
  describe(`under LANG=${name}`, () => {
    let env;
    let program;
    let page;
    let database;

    before(async () => {
      if (!binary) return;
      env = await localeEnv(name);
      if (!env) return;
      Object.assign(env, scenarioEnv(`french-${name}`).env);
      database = new Database(databasePath(env.XDG_DATA_HOME));
      program = await startProgram({ binary, env });
      page = screenOf(program.driver);
      const welcome = await page.within("dialog", { name: "Bienvenue dans Vantoli" });
      await welcome.click("button", { name: "Commencer" });
      await page.gone("dialog");
    });

    after(async () => {
      await program?.stop();
    });

    const skip = () => (!binary ? "the vantoli program is not built" : !env ? `${name} cannot be built here` : false);

    test("the program runs under that locale", async (t) => {
      if (skip()) return t.skip(skip());
      const children = await run("pgrep", ["-P", String(program.driverProcess.pid)]);
      const pids = children.stdout.split("\n").filter(Boolean);
      const environments = await Promise.all(pids.map(environmentOf));
      assert.ok(
        environments.some((e) => e.LANG === name && e.LC_ALL === undefined),
        `a child of the driver runs with LANG=${name}`,
      );
    });

    test("the editor's date reads day/month/year and its time a 24-hour clock", async (t) => {
      if (skip()) return t.skip(skip());
      const driver = program.driver;
      await page.click("button", { name: "Nouvelle tâche Ctrl / ⌘ N" });
      const editor = await page.within("dialog", { name: "Nouvelle tâche" });
      await editor.click("button", { name: "Ajouter des détails facultatifs" });

      // Nothing typed in the title: the form's own French message, nothing sent.
      await editor.click("button", { name: "Ajouter la tâche" });
      let alert = await editor.find("alert");
      assert.equal(await textShown(driver, alert), "Ajoute un titre pour enregistrer la tâche.");

      await editor.type(TITLE_FIELD, "Rendre le dossier");
      const date = await driver.findElement({ css: "dialog input[type=date]" });
      const time = await driver.findElement({ css: "dialog input[type=time]" });
      await typeInto(driver, date, ["16", "12", "2026"]);
      assert.deepEqual(await fieldState(driver, date), { value: "2026-12-16", badInput: false });
      await typeInto(driver, time, ["14", "30"]);
      assert.deepEqual(await fieldState(driver, time), { value: "14:30", badInput: false });

      // The month cleared, the year kept: the date is half typed and stops the save.
      await typeInto(driver, date, ["16", Key.BACK_SPACE]);
      assert.deepEqual(await fieldState(driver, date), { value: "", badInput: true });
      await editor.click("button", { name: "Ajouter la tâche" });
      await editor.waitForText("Vérifie la date limite.");
      alert = await editor.find("alert");
      assert.equal(await textShown(driver, alert), "Vérifie la date limite.");
      assert.equal(await database.taskCount(), 0);

      await editor.click("button", { name: "Annuler" });
      await page.gone("dialog");
    });

    test("the settings' limits are told in French, and the failing tab comes forward", async (t) => {
      if (skip()) return t.skip(skip());
      const driver = program.driver;
      const nav = await page.within("navigation", { name: "Navigation principale" });
      await nav.click("button", { name: "Paramètres" });
      await page.find("heading", { name: "Paramètres" });
      const saved = await database.preferences();
      const cases = [
        ["stage-0", "0", "Indique un nombre entier supérieur ou égal à 1."],
        ["stage-2", "241", "Indique un nombre entier inférieur ou égal à 240."],
        ["daily-limit", "101", "Indique un nombre entier inférieur ou égal à 100."],
        ["deadline-lead", "10081", `Indique un nombre entier inférieur ou égal à 10${NNBSP}080.`],
        ["quiet-start", "24", "Indique un nombre entier inférieur ou égal à 23."],
        ["quiet-end", "2,5", "Indique un nombre entier de 0 à 23."],
      ];
      for (const [id, typed, message] of cases) {
        await page.click("tab", { name: "Rappels" });
        const field = await driver.findElement({ css: `#${id}` });
        const before = await field.getAttribute("value");
        await field.clear();
        await field.sendKeys(typed);
        // Saved from another tab: the tab of the failing field comes to the front.
        await page.click("tab", { name: "Affichage" });
        await page.click("button", { name: "Enregistrer les paramètres" });
        await page.find("tab", { name: "Rappels" });
        const shown = await driver.executeScript(
          `const f = document.getElementById(arguments[0]);
           const tab = document.getElementById('settings-reminders-tab');
           return { message: f.validationMessage, selected: tab.getAttribute('aria-selected') };`,
          id,
        );
        assert.deepEqual(shown, { message, selected: "true" }, `${id} = ${typed}`);
        await field.clear();
        await field.sendKeys(before);
      }
      assert.deepEqual(await database.preferences(), saved);
    });
  });
}
