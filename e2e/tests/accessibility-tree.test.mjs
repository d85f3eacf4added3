// What a screen reader gets from the program, read over AT-SPI as Orca reads it, never through
// the DOM: dialogs alone and modal in the tree, every card whole and named near or far, the
// keyboard reaching every card, the focus after an edit, announcements and view names heard by
// a listener that stays running.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { scenarioEnv } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { screenOf } from "../lib/screen.mjs";
import { documentTrees, findAll, listenAccessible, nodes, readText } from "../lib/accessibility.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";
const { env } = scenarioEnv("accessibility-tree", { make: !skip });

const COUNT = 60;
const DONE = 20;
const title = (i) => `Tâche longue n° ${String(i).padStart(2, "0")}`;
const steps = ["Lire", "Écrire", "Relire"];
// Four shapes, created last so that their cards stand at the far end of the lists.
const endOfToday = () => {
  const end = new Date();
  end.setHours(23, 59, 0, 0);
  return end.getTime();
};
const SHAPES = {
  todo: { title: "Forme à faire", note: "Reprendre page 4", due: true, steps: ["Ouvrir", "Relire"] },
  paused: { title: "Forme en pause", note: "", due: false, steps: ["Appeler"] },
  in_progress: { title: "Forme en cours", note: "", due: false, steps: [] },
  done: { title: "Forme terminée", note: "Tout est fait", due: false, steps: ["Classer"] },
};

let program;
let page;
let listener;
const ids = {};

const create = async (input) => {
  const snapshot = await program.call("create_task", { input });
  return snapshot.tasks.find((t) => t.title === input.title);
};
const transition = async (task, action) => {
  const snapshot = await program.call("transition_task", {
    id: task.id,
    expectedVersion: task.version,
    action,
    confirmSwitch: action === "reopen",
  });
  return snapshot.tasks.find((t) => t.id === task.id);
};

async function showView(label) {
  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: new RegExp(`^${label}( \\d+ tâches)?(, vue affichée)?$`) });
  await page.find("heading", { name: label });
}

// The main window's document, once `ready` holds for it.
async function documentWhen(ready, what) {
  return waitFor(
    async () => {
      const [document] = await documentTrees();
      return document && ready(document) ? document : null;
    },
    { timeout: 20000, interval: 300, what },
  );
}

// Every open card with all its controls in the tree: far runs get theirs a moment after a view shows.
const openCardsWhole = () =>
  documentWhen(
    (d) => findAll(d, "push button", /^Supprimer : /).length >= COUNT - DONE + 3,
    "every open card with its controls",
  );

// The element that holds the focus, as the tree says now.
const focusedIn = (tree) => [...nodes(tree)].find((n) => n.role !== "document web" && n.states.includes("focused"));
const focusIs = (name, what) =>
  documentWhen((d) => focusedIn(d)?.name === name, `${what}: the focus on "${name}"`);
const articles = (tree) => findAll(tree, "article").filter((a) => a.name !== "");
const focusNames = () => listener.events.filter((e) => e.type.startsWith("object:state-changed:focused")).map((e) => e.source.name);

async function press(keys) {
  const actions = program.driver.actions();
  for (const key of keys) {
    if (key === "shift-tab") actions.keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT);
    else actions.sendKeys(key);
  }
  await actions.perform();
}

before(async () => {
  if (skip) return;
  program = await startProgram({ binary, env });
  page = screenOf(program.driver);
  listener = await listenAccessible();
});

after(async () => {
  await listener?.stop();
  await program?.stop();
});

// The document holds only the dialog: no control, article or landmark of the page outside it.
function assertOnlyDialog(tree, name) {
  const dialogs = findAll(tree, "dialog");
  assert.deepEqual(
    dialogs.map((d) => [d.name, d.states.includes("modal")]),
    [[name, true]],
    `the dialog "${name}" alone, with the MODAL state`,
  );
  const inside = new Set(nodes(dialogs[0]));
  const outside = [...nodes(tree)].filter(
    (n) => !inside.has(n) && ["push button", "check box", "article", "landmark", "link", "entry"].includes(n.role),
  );
  assert.deepEqual(outside.map((n) => `${n.role} ${n.name}`), [], `nothing of the page beside "${name}"`);
}

// The lists every test below reads, made once; the welcome dialog goes with onboarding.
let made = false;
async function setUp() {
  if (made) return;
  made = true;
  await program.savePreferences({ onboardingDone: true });
  // Completed before the others: the last card of "Terminées".
  const done = SHAPES.done;
  ids.done = (await transition(await create({ title: done.title, note: done.note, dueAt: null, subtasks: done.steps }), "complete")).id;
  for (let i = 1; i <= COUNT; i += 1) {
    const task = await create({ title: title(i), note: "", dueAt: null, subtasks: steps });
    if (i <= DONE) await transition(task, "complete");
  }
  for (const [status, shape] of Object.entries(SHAPES).filter(([status]) => status !== "done")) {
    let task = await create({
      title: shape.title,
      note: shape.note,
      dueAt: shape.due ? endOfToday() : null,
        subtasks: shape.steps,
    });
    if (status === "paused") task = await transition(await transition(task, "start"), "pause");
    if (status === "in_progress") task = await transition(task, "start");
    ids[status] = task.id;
  }
  await page.gone("dialog", { name: "Bienvenue dans Vantoli" });
}

test("the welcome dialog stands alone in the tree, with the MODAL state", { skip }, async () => {
  const welcome = await documentWhen((d) => findAll(d, "dialog").length > 0, "the welcome dialog");
  assertOnlyDialog(welcome, "Bienvenue dans Vantoli");
});

test("the editor and every confirmation stand alone in the tree, with the MODAL state", { skip }, async () => {
  await setUp();
  await showView("Toutes les tâches");
  await openCardsWhole();
  const cases = [
    { name: "Nouvelle tâche", open: () => page.click("button", { name: /^Nouvelle tâche/ }) },
    { name: "Modifier la tâche", open: () => page.click("button", { name: `Modifier : ${title(DONE + 1)}` }) },
    { name: "Supprimer cette tâche ?", open: () => page.click("button", { name: `Supprimer : ${title(DONE + 1)}` }) },
    {
      name: "Changer de tâche ?",
      open: () => page.click("button", { name: `Démarrer : ${title(DONE + 1)}` }),
    },
  ];
  for (const { name, open } of cases) {
    await program.driver.executeScript("window.scrollTo(0, 0);");
    await open();
    await page.find("dialog", { name });
    try {
      assertOnlyDialog(await documentWhen((d) => findAll(d, "dialog", name).length > 0, `the dialog "${name}"`), name);
    } finally {
      await press([Key.ESCAPE]);
      await page.gone("dialog", { name });
    }
  }
});

test("the top bar reads its week and its date", { skip }, async () => {
  await setUp();
  const tree = await documentWhen((d) => articles(d).length > 0, "the page");
  const texts = [...nodes(tree)].map((n) => n.text ?? "");
  assert.ok(
    texts.some((t) => /^Semaine \d+( de \d{4})?\s+\p{Lu}\p{Ll}+ \d+(er)? \p{Ll}+ \d{4}$/u.test(t)),
    `the week and the date in the tree: ${JSON.stringify(texts.filter((t) => t.includes("Semaine")))}`,
  );
});

test("the first, middle and last cards of the long lists are named by their titles", { skip }, async () => {
  await setUp();
  const open = [...Array.from({ length: COUNT - DONE }, (_, i) => title(DONE + i + 1)), ...Object.values(SHAPES).slice(0, 3).map((s) => s.title)];
  let tree = await documentWhen((d) => articles(d).length >= open.length, "the open cards");
  const names = articles(tree).map((a) => a.name);
  for (const at of [0, Math.floor(open.length / 2), open.length - 1]) {
    assert.equal(names[at], open[at], `card ${at + 1} of "Toutes les tâches"`);
  }
  assert.deepEqual(names, open);

  await showView("Terminées");
  tree = await documentWhen((d) => articles(d).length > DONE, "the done cards");
  const done = articles(tree).map((a) => a.name);
  // Newest completion first: the first task completed is the last card.
  const expected = [...Array.from({ length: DONE }, (_, i) => `Terminée ${title(DONE - i)}`), "Terminée Forme terminée"];
  for (const at of [0, Math.floor(DONE / 2), DONE]) {
    assert.equal(done[at], expected[at], `card ${at + 1} of "Terminées"`);
  }
  assert.deepEqual(done, expected);
});

test("a card far down the list holds every part of it, whatever its status", { skip }, async () => {
  await setUp();
  const cases = [
    { status: "todo", view: "Toutes les tâches", name: "Forme à faire", reads: ["À faire", "Échéance :", "Où j'en étais", "Reprendre page 4", "0 sur 2 sous-tâches faites"], boxes: ["Ouvrir", "Relire"], buttons: ["Démarrer", "Terminée", "Modifier", "Supprimer"] },
    { status: "paused", view: "Toutes les tâches", name: "Forme en pause", reads: ["En pause"], boxes: ["Appeler"], buttons: ["Reprendre", "Terminée", "Modifier", "Supprimer"] },
    { status: "in_progress", view: "Toutes les tâches", name: "Forme en cours", reads: ["En cours"], boxes: [], buttons: ["Mettre en pause", "Terminée", "Modifier", "Supprimer"] },
    { status: "done", view: "Terminées", name: "Terminée Forme terminée", reads: ["Où j'en étais", "Tout est fait", "Terminée le "], boxes: ["Classer"], buttons: ["Rouvrir", "Modifier", "Supprimer"] },
  ];
  for (const { status, view, name, reads, boxes, buttons } of cases) {
    await showView(view);
    await program.driver.executeScript("window.scrollTo(0, 0);");
    const tree = await documentWhen((d) => findAll(d, "article", name).length === 1, `the card "${name}"`);
    const [card] = findAll(tree, "article", name);
    const text = readText(card);
    const titleText = name.replace(/^Terminée /, "");
    assert.deepEqual(findAll(card, "heading").map((h) => h.name), [name], `${status}: the heading`);
    for (const part of reads) assert.ok(text.includes(part), `${status}: "${part}" in ${JSON.stringify(text)}`);
    assert.deepEqual(findAll(card, "check box").map((b) => b.name), boxes, `${status}: the steps`);
    assert.deepEqual(
      findAll(card, "push button").map((b) => b.name),
      buttons.map((b) => `${b} : ${titleText}`),
      `${status}: the buttons`,
    );
    if (status !== "done") assert.ok(!text.includes("Terminée le "), `${status}: no completion line`);
  }
});

test("Tab and Shift+Tab reach every card, wrapping at both ends", { skip }, async () => {
  await setUp();
  await showView("Toutes les tâches");
  await openCardsWhole();
  const driver = program.driver;
  listener.clear();
  await driver.executeScript("window.scrollTo(0, 0); document.querySelector('.skip-link').focus();");
  await waitFor(() => focusNames().at(-1) === "Aller au contenu", { what: "the focus on the skip link" });
  listener.clear();
  await press(["shift-tab"]);
  await waitFor(() => focusNames().length > 0, { what: "the focus after Shift+Tab" });
  assert.equal(focusNames()[0], "Supprimer : Forme en cours", "Shift+Tab from the first control wraps to the last");
  listener.clear();
  await press([Key.TAB]);
  await waitFor(() => focusNames().length > 0, { what: "the focus after Tab" });
  assert.equal(focusNames()[0], "Aller au contenu", "Tab from the last control wraps to the first");

  // Forward through every card, in list order.
  const first = await page.find("button", { name: `Démarrer : ${title(DONE + 1)}` });
  await driver.executeScript("arguments[0].focus();", first);
  listener.clear();
  const presses = (COUNT - DONE) * 7 + 12;
  await press(Array.from({ length: presses }, () => Key.TAB));
  await waitFor(() => focusNames().includes("Supprimer : Forme en cours"), { timeout: 30000, what: "the last card's controls" });
  // The cards whose buttons took the focus, in order.
  const reached = focusNames()
    .map((name) => /^(?:Démarrer|Terminée|Modifier|Supprimer) : (Tâche longue .*)$/.exec(name)?.[1])
    .filter(Boolean);
  assert.deepEqual([...new Set(reached)], Array.from({ length: COUNT - DONE }, (_, i) => title(DONE + i + 1)));
});

test("after an edit the focus goes to the task's Modifier, wherever its card now stands", { skip }, async () => {
  await setUp();
  const driver = program.driver;
  const cases = [
    { what: "a card that stays", view: "Toutes les tâches", title: title(DONE + 2), clearDate: false },
    { what: "a card that moves to the end", view: "Aujourd’hui", title: "Forme à faire", clearDate: true },
  ];
  for (const { what, view, title: name, clearDate } of cases) {
    await showView(view);
    await driver.executeScript("window.scrollTo(0, 0);");
    const edit = await page.find("button", { name: `Modifier : ${name}` });
    await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", edit);
    await page.click("button", { name: `Modifier : ${name}` });
    const dialog = await page.within("dialog", { name: "Modifier la tâche" });
    if (clearDate) {
      await driver.executeScript(`
        const field = document.querySelector('dialog input[type=date]');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, '');
        field.dispatchEvent(new Event('input', { bubbles: true }));`);
    }
    listener.clear();
    await dialog.click("button", { name: "Enregistrer" });
    await page.gone("dialog", { name: "Modifier la tâche" });
    await waitFor(() => focusNames().includes(`Modifier : ${name}`), { what: `${what}: the focus event on its Modifier` });
    await focusIs(`Modifier : ${name}`, what);
    // The scroll lands once the runs above it are drawn, a frame or two after the focus.
    const inView = () =>
      driver.executeScript(
        "const e = document.activeElement; const box = e.getBoundingClientRect(); return box.top >= 0 && box.bottom <= innerHeight;",
      );
    await waitFor(inView, { timeout: 5000, what: `${what}: scrolled into view` });
    assert.equal(await inView(), true, `${what}: scrolled into view`);
  }
});

test("announcements reach a listener as new text, the same text twice included", { skip }, async () => {
  await setUp();
  await showView("Toutes les tâches");
  const announced = () =>
    listener.events
      .filter((e) => e.type === "object:children-changed:add" && e.source.role === "status bar" && e.child?.text)
      .map((e) => e.child.text);
  listener.clear();
  await page.click("button", { name: /^Nouvelle tâche/ });
  await page.type("Que veux-tu faire ? (obligatoire)", "Annoncée");
  await page.click("button", { name: "Ajouter la tâche" });
  await waitFor(() => announced().includes("Tâche ajoutée."), { what: "Tâche ajoutée." });

  await page.click("button", { name: "Modifier : Annoncée" });
  await page.click("button", { name: "Enregistrer" });
  await waitFor(() => announced().includes("Tâche enregistrée."), { what: "Tâche enregistrée." });

  const card = await page.within("article", { name: title(DONE + 1) });
  await card.click("checkbox", { name: "Lire" });
  await waitFor(() => announced().filter((t) => t === "Sous-tâche enregistrée.").length === 1, { what: "the first tick" });
  await card.click("checkbox", { name: "Lire" });
  await waitFor(() => announced().filter((t) => t === "Sous-tâche enregistrée.").length === 2, {
    what: "the same announcement a second time",
  });
});

test("a view switch is heard with the new view's name", { skip }, async () => {
  await setUp();
  for (const view of ["Aujourd’hui", "Terminées", "Toutes les tâches"]) {
    listener.clear();
    await showView(view);
    const heard = await listener.waitFor(
      (e) => e.type.startsWith("object:state-changed:focused") && e.source.role === "heading",
      `the heading of ${view} taking the focus`,
    );
    assert.equal(heard.source.name, view);
  }
});

test("the editor's details are an expandable control", { skip }, async () => {
  await setUp();
  await page.click("button", { name: /^Nouvelle tâche/ });
  await page.find("dialog", { name: "Nouvelle tâche" });
  const tree = await documentWhen((d) => findAll(d, "dialog", "Nouvelle tâche").length > 0, "the editor");
  const [summary] = [...nodes(tree)].filter((n) => n.name === "Ajouter des détails facultatifs" || n.text === "Ajouter des détails facultatifs");
  assert.ok(summary, "the summary is in the tree");
  assert.equal(summary.role, "push button");
  assert.ok(summary.states.includes("expandable"), `expandable: ${summary.states}`);
  assert.ok(!summary.states.includes("expanded"));
  await press([Key.ESCAPE]);
  await page.gone("dialog", { name: "Nouvelle tâche" });
});
