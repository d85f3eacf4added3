// The layout scenarios' shared parts: a program with content that pushes a layout hard, the
// window's size and look, and a sweep of every view that lists what is wider than its box.

import assert from "node:assert/strict";
import { join } from "node:path";
import { scenarioEnv } from "./folders.mjs";
import { startProgram, programBinary } from "./program.mjs";
import { waitFor } from "./wait.mjs";

export const THEMES = ["light", "dark", "system", "calm"];
export const SCALES = [1, 1.25, 1.5];

// Starts the program on folders of its own (`name`), welcomed, with two tasks, one of them in
// progress; resolves { program, taskId, database }.
export async function startLayoutProgram(name) {
  const { env } = scenarioEnv(name);
  const program = await startProgram({ binary: programBinary(), env });
  const { preferences } = await program.call("get_snapshot");
  await program.call("save_preferences", {
    preferences: { ...preferences, onboardingDone: true, quietStart: 0, quietEnd: 0 },
  });
  // Long words and titles, a note and steps.
  const input = (title) => ({
    title,
    note: "Reprendre au paragraphe « Anticonstitutionnellement »",
    dueAt: Date.now() + 3 * 86400000,
    subtasks: ["Relire", "Envoyer la version définitive au secrétariat"],
  });
  await program.call("create_task", { input: input("Préparer la présentation trimestrielle du service") });
  const created = await program.call("create_task", { input: input("Appeler le garage") });
  const task = created.tasks.find((t) => t.title === "Appeler le garage");
  await program.call("transition_task", {
    id: task.id,
    expectedVersion: task.version,
    action: "start",
    confirmSwitch: false,
  });
  const database = join(env.XDG_DATA_HOME, "org.vantoli.Vantoli", "vantoli.sqlite3");
  return { program, taskId: task.id, database };
}

export async function useSize(program, width, height) {
  await program.driver.manage().window().setRect({ width, height });
  await waitFor(
    () =>
      program.driver.executeScript(
        "return innerWidth === arguments[0] && innerHeight === arguments[1];",
        width,
        height,
      ),
    { what: `the window at ${width}x${height}` },
  );
}

// Makes the window whose page has that query ("" for the main window, "?reminder=1") the
// one the driver talks to.
export async function useWindow(program, search) {
  const driver = program.driver;
  return waitFor(
    async () => {
      for (const handle of await driver.getAllWindowHandles()) {
        await driver.switchTo().window(handle);
        if ((await driver.executeScript("return location.search;")) === search) return handle;
      }
      return null;
    },
    { timeout: 20000, what: `the window of "${search}"` },
  );
}

// Saves the look and waits until the current window shows it.
export async function useLook(program, look) {
  const { preferences } = await program.call("get_snapshot");
  const wanted = { ...preferences, ...look };
  await program.call("save_preferences", { preferences: wanted });
  await waitFor(
    () =>
      program.driver.executeScript(
        `const [theme, scale, dyslexia] = arguments; const root = document.documentElement;
         return root.dataset.theme === theme && root.dataset.dyslexia === String(dyslexia) &&
           Number(root.style.getPropertyValue('--font-scale')) === scale;`,
        wanted.theme,
        wanted.fontScale,
        wanted.dyslexiaFont,
      ),
    { what: "the page to take the new look" },
  );
}

// Runs in the page: saves the look through the page's own bridge and waits until the page
// shows it, then shows every view, every settings tab (the privacy notice open) and the task
// editor, and lists each element wider than the box it is drawn in.
const SWEEP = `
const [look, done] = arguments;
const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
// React commits a click's update before the next task; the measures force the layout.
const settle = () => new Promise((r) => setTimeout(r, 0));
const root = document.documentElement;
const wide = [];
const name = (e) => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
  (e.className && typeof e.className === 'string' ? '.' + e.className.split(' ').join('.') : '');
const check = (where) => {
  if (root.scrollWidth > root.clientWidth) wide.push(where + ': page ' + root.scrollWidth + ' > ' + root.clientWidth);
  const boxes = 'main, section, form, fieldset, dl, dialog, [role=tabpanel], .workspace, .topbar, ' +
    '.setting-row, .save-row, .form-grid, .page-heading';
  for (const e of document.querySelectorAll(boxes)) {
    if (e.getClientRects().length === 0) continue;
    if (e.scrollWidth > e.clientWidth + 1) wide.push(where + ': ' + name(e) + ' ' + e.scrollWidth + ' > ' + e.clientWidth);
  }
};
(async () => {
  const internals = window.__VANTOLI_INTERNALS__;
  const current = (await internals.invoke('get_snapshot', null)).preferences;
  await internals.invoke('save_preferences', { preferences: { ...current, ...look } });
  while (root.dataset.theme !== look.theme || root.dataset.dyslexia !== String(look.dyslexiaFont) ||
      Number(root.style.getPropertyValue('--font-scale')) !== look.fontScale) {
    await frame();
  }
  await frame();
  const layout = root.dataset.layout;
  for (const item of Array.from(document.querySelectorAll('nav .nav-item'))) {
    item.click();
    await settle();
    const view = item.textContent.trim();
    if (!document.querySelector('.settings-container:not([hidden])')) {
      check(view);
      continue;
    }
    for (const tab of document.querySelectorAll('.settings-container [role=tab]')) {
      tab.click();
      document.querySelectorAll('.settings-container details').forEach((d) => { d.open = true; });
      await settle();
      check(view + ' / ' + tab.textContent.trim());
    }
  }
  document.querySelector('.add-button').click();
  await settle();
  document.querySelectorAll('dialog details').forEach((d) => { d.open = true; });
  await settle();
  check('Nouvelle tâche');
  document.querySelector('dialog .dialog-heading button').click();
  await settle();
  done({ layout, wide });
})().catch((error) => done({ layout: null, wide: [String(error)] }));
`;

// Every look of the matrix at one window size: no element of any view wider than its box.
export async function assertNothingWider(program, width, height) {
  await useSize(program, width, height);
  const wide = [];
  const layouts = new Set();
  for (const theme of THEMES) {
    for (const fontScale of SCALES) {
      for (const dyslexiaFont of [false, true]) {
        const found = await program.driver.executeAsyncScript(SWEEP, { theme, fontScale, dyslexiaFont });
        layouts.add(found.layout);
        const look = `${theme}, scale ${fontScale}${dyslexiaFont ? ", dyslexia" : ""}, ${found.layout}`;
        wide.push(...found.wide.map((line) => `${look}: ${line}`));
      }
    }
  }
  assert.deepEqual(wide, []);
  return layouts;
}

// The scenario of one window size, on a program of its own (one file per size keeps each
// within the runner's time for a file): every look of the matrix, and the layouts it reached.
export async function sizeScenario(width, height, layouts) {
  const { test, before, after } = await import("node:test");
  const skip = programBinary() ? false : "the vantoli program is not built";
  let program;
  before(async () => {
    if (!skip) ({ program } = await startLayoutProgram(`layout-${width}`));
  });
  after(async () => {
    await program?.stop();
  });
  test(`no view is wider than a ${width}x${height} window, in any look`, { skip }, async () => {
    const reached = await assertNothingWider(program, width, height);
    assert.deepEqual([...reached].sort(), layouts);
  });
}
