// Disabled controls look dimmed without `opacity`: in WebKit an opacity below 1 gives each
// control a render layer of its own, and a busy list of a thousand cards then takes seconds
// for every click. Checked on the real style sheet, in the real engine, by computed style.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { ownFolders } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { screenOf } from "../lib/screen.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

ownFolders("disabled-look", { make: !skip });

let program;
before(async () => {
  if (skip) return;
  program = await startProgram({ binary });
});
after(async () => {
  await program?.stop();
});

// For each control: its opacity and the colours it has disabled and enabled.
const LOOKS = `
const [markup] = arguments;
const holder = document.createElement('div');
holder.className = 'task-card';
holder.innerHTML = markup;
document.body.append(holder);
const looks = Array.from(holder.querySelectorAll('[data-control]')).map((element) => {
  const read = () => {
    const style = getComputedStyle(element);
    return [style.color, style.backgroundColor, style.borderTopColor, style.outlineColor].join(' / ');
  };
  const group = element.closest('fieldset');
  const dimmed = read();
  const opacity = getComputedStyle(element).opacity;
  (group ?? element).disabled = false;
  const plain = read();
  return { control: element.dataset.control, opacity, dimmed, plain };
});
holder.remove();
return looks;`;

const CONTROLS = `
  <button type="button" data-control="button" disabled>Démarrer</button>
  <button type="button" class="primary" data-control="primary button" disabled>Terminée</button>
  <button type="button" class="text-button" data-control="text button" disabled>Modifier</button>
  <input type="checkbox" data-control="checkbox" disabled>
  <input type="text" data-control="text field" disabled>
  <select data-control="select" disabled><option>20 minutes</option></select>
  <textarea data-control="text area" disabled></textarea>
  <fieldset class="card-group" role="none" disabled>
    <button type="button" data-control="button of a busy list">Rouvrir</button>
  </fieldset>`;

test("disabled controls are dimmed by their colours, never by opacity", { skip }, async () => {
  const page = screenOf(program.driver);
  // Before the welcome is through, the new-task button is disabled: the real thing first.
  const add = await page.find("button", { name: /^Nouvelle tâche/ });
  assert.equal(await add.isEnabled(), false);
  assert.equal(await add.getCssValue("opacity"), "1");

  for (const look of await program.driver.executeScript(LOOKS, CONTROLS)) {
    assert.equal(look.opacity, "1", `${look.control} has opacity ${look.opacity}`);
    assert.notEqual(look.dimmed, look.plain, `${look.control} looks the same disabled`);
  }
});
