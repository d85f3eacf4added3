// The interface at scale, on the real program: how long the page takes to show a change, to
// show a long list, how much memory its web process holds and what it costs when idle, on
// databases of 1,000 and 10,000 tasks, of cards all alike (`uniform`) and of cards of every
// height (`varied`: titles that wrap, notes of several lines, 1 to 5 steps), against the page's
// own floor at that size: every change
// travels as the whole snapshot, so a change cannot be shown faster than one `get_snapshot`
// round trip seen from the page.
//
// Run by bench-page through e2e/run (private X server and session bus). Every clock runs in the
// page: from the click event until the DOM shows the change and a frame was drawn after it.
// Results go to $VANTOLI_PAGE_OUT; bench-page prints them.

import { test, after } from "node:test";
import { execFileSync } from "node:child_process";
import { appendFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { ownFolders } from "../../e2e/lib/folders.mjs";
import { processTree } from "../../e2e/lib/processes.mjs";
import { startProgram, programBinary } from "../../e2e/lib/program.mjs";
import { Database, databasePath } from "../../e2e/lib/database.mjs";
import { screenOf } from "../../e2e/lib/screen.mjs";
import { sleep, waitFor } from "../../e2e/lib/wait.mjs";

const binary = programBinary();
const fixture = process.env.VANTOLI_PAGE_FIXTURE;
const out = process.env.VANTOLI_PAGE_OUT;
const words = (text) => text.split(/\s+/).filter(Boolean);
const sizes = words(process.env.VANTOLI_PAGE_SIZES ?? "1000 10000").map(Number);
const shapes = words(process.env.VANTOLI_PAGE_SHAPES ?? "uniform varied");
const rounds = Number(process.env.VANTOLI_PAGE_ROUNDS ?? 10);
const idleSeconds = Number(process.env.VANTOLI_PAGE_IDLE_SECONDS ?? 60);

const print = (line) => {
  if (out) appendFileSync(out, `${line}\n`);
  process.stderr.write(`${line}\n`);
};
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n === 0 ? NaN : n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

// Installed once per page: runs `start`, auto-confirms a dialog whose button reads `confirm`,
// and answers the milliseconds from the click until `ready` holds and a frame was drawn.
const HELPERS = `
window.__bench = {
  measure(start, ready, confirm, done) {
    let finished = false;
    let t0 = 0;
    const check = () => {
      if (finished) return;
      if (confirm) {
        const button = Array.from(document.querySelectorAll('dialog[open] button'))
          .find((b) => b.textContent.trim() === confirm && !b.disabled);
        if (button) { confirm = null; button.click(); }
      }
      if (!ready()) return;
      finished = true;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
    };
    const observer = new MutationObserver(check);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true,
      attributes: true, attributeFilter: ['open', 'aria-current'] });
    t0 = performance.now();
    start();
    check();
  },
  heading() { return document.querySelector('#main-content h1')?.textContent ?? ''; },
  nav(label) {
    return Array.from(document.querySelectorAll('nav .nav-item'))
      .find((b) => b.textContent.includes(label));
  },
  // A control as the user sees it: a card far from the screen draws its buttons as such too.
  button(scope, text) {
    return Array.from(scope.querySelectorAll('button, [role="button"]')).find((b) => b.textContent.trim() === text);
  },
  cardTitle(card) { return card.querySelector('h2').textContent.trim(); },
};`;

// Runs one measure in the page; `body` is the text of a function (B) => ({start, ready, confirm}).
async function measure(driver, body, arg) {
  return driver.executeAsyncScript(
    `const [arg, done] = arguments;
     const B = window.__bench;
     const plan = (${body})(B, arg);
     B.measure(plan.start, plan.ready, plan.confirm ?? null, done);`,
    arg,
  );
}

const SHOW_VIEW = `(B, [label, count]) => ({
  start: () => B.nav(label).click(),
  ready: () => B.heading() === label &&
    document.querySelectorAll('#main-content article').length === count,
})`;

// The list draws in full only the cards near the screen: the first todo card is scrolled to
// first, as a user would, and drawn before the clock starts.
const SCROLL_TO_FIRST_TODO = `
  const card = Array.from(document.querySelectorAll('.task-list article'))
    .find((c) => window.__bench.cardTitle(c) === arguments[0]);
  card.scrollIntoView({ block: 'center' });
  return !!window.__bench.button(card, 'Démarrer');`;

const START_FIRST_TODO = `(B, title) => {
  const card = Array.from(document.querySelectorAll('.task-list article'))
    .find((c) => B.cardTitle(c) === title);
  return {
    start: () => B.button(card, 'Démarrer').click(),
    confirm: 'Mettre en pause et démarrer',
    ready: () => B.heading() === 'Maintenant' &&
      document.getElementById('focus-title')?.textContent === title,
  };
}`;

const OPEN_NEW_TASK = `(B) => ({
  start: () => B.button(document.querySelector('header.topbar'), 'Nouvelle tâche Ctrl / ⌘ N').click(),
  ready: () => !!document.querySelector('dialog[open] input, dialog[open] textarea'),
})`;

const ADD_TASK = `(B, title) => ({
  start: () => B.button(document.querySelector('dialog[open]'), 'Ajouter la tâche').click(),
  ready: () => Array.from(document.querySelectorAll('.created-task article h2'))
    .some((h) => h.textContent.trim() === title),
})`;

const REOPEN_FIRST_DONE = `(B) => {
  const card = document.querySelector('.task-list article');
  const title = B.cardTitle(card);
  return {
    start: () => B.button(card, 'Rouvrir').click(),
    confirm: 'Rouvrir la tâche',
    ready: () => !document.querySelector('dialog[open]') &&
      !Array.from(document.querySelectorAll('.task-list article h2'))
        .some((h) => h.textContent.trim() === title),
  };
}`;

// Where a change's time goes, with "Terminées" shown: a dialog opened and closed as the page's
// dialogs do (a layer over the page, a non-modal dialog) and, for comparison, through the
// platform's modal call (which makes the rest of the page inert and restyles every card), the
// busy state set and cleared on the cards' group, the list's styles and layout rebuilt from
// nothing, one JSON.parse of the snapshot's text; how many elements the page holds. Medians of three, each forced to finish with a
// layout read.
const WHERE = `const [done] = arguments;
  const med = (run) => { const v = [0, 1, 2].map(run).sort((a, b) => a - b); return v[1]; };
  const timed = (change) => { const t = performance.now(); change(); document.body.offsetHeight; return performance.now() - t; };
  const layer = document.createElement('div');
  layer.className = 'dialog-layer';
  const dialog = document.createElement('dialog');
  dialog.textContent = 'banc';
  layer.append(dialog);
  const own = med(() => timed(() => { document.body.append(layer); dialog.show(); }) + timed(() => { dialog.close(); layer.remove(); }));
  const platform = document.createElement('dialog');
  platform.textContent = 'banc';
  document.body.append(platform);
  document.body.offsetHeight;
  const modal = med(() => timed(() => platform.showModal()) + timed(() => platform.close()));
  platform.remove();
  const group = document.querySelector('.task-list .card-group');
  const busy = med(() => timed(() => { group.disabled = true; }) + timed(() => { group.disabled = false; }));
  const list = document.querySelector('.task-list');
  const elements = document.getElementsByTagName('*').length;
  const cards = list.querySelectorAll('article').length;
  const rebuild = med(() => { list.style.display = 'none'; document.body.offsetHeight; return timed(() => { list.style.display = ''; }); });
  window.__VANTOLI_INTERNALS__.invoke('get_snapshot', {}).then((snapshot) => {
    const text = JSON.stringify(snapshot);
    const parse = med(() => { const t = performance.now(); JSON.parse(text); return performance.now() - t; });
    done({ own, modal, busy, rebuild, parse, mb: text.length / 1e6, elements, cards });
  });`;

// One `get_snapshot` through the page's bridge, from the call until the parsed answer is in hand.
const ROUND_TRIP = `const [done] = arguments;
  const t0 = performance.now();
  window.__VANTOLI_INTERNALS__.invoke('get_snapshot', {}).then(() => done(performance.now() - t0));`;

const webProcessMb = (root) =>
  Math.max(0, ...processTree(root).filter((r) => r.comm.startsWith("WebKitWebProces")).map((r) => r.rssKb)) / 1024;

const ticksOf = (root) => {
  const tree = processTree(root);
  return new Map(tree.map((r) => [r.pid, r.ticks]));
};

// Share of one core the tree used over `seconds` of doing nothing.
async function idleCpu(root, seconds) {
  const before = ticksOf(root);
  const t0 = Date.now();
  await sleep(seconds * 1000);
  const after = ticksOf(root);
  let used = 0;
  for (const [pid, ticks] of after) used += ticks - (before.get(pid) ?? 0);
  const hz = 100;
  return (100 * used) / hz / ((Date.now() - t0) / 1000);
}

const results = {};
let program;
after(async () => {
  await program?.stop();
});

for (const shape of shapes) for (const size of sizes) {
  test(`the page at ${size} tasks (${shape})`, { skip: !binary || !fixture, timeout: 3 * 3600 * 1000 }, async () => {
    ownFolders(`page-${shape}-${size}`);
    const file = databasePath(process.env.XDG_DATA_HOME);
    mkdirSync(join(process.env.XDG_DATA_HOME, "org.vantoli.Vantoli"), { recursive: true, mode: 0o700 });
    execFileSync(fixture, ["fill", file, String(size), String(Date.now()), shape]);

    program = await startProgram({ binary, timeout: 120000 });
    const { driver } = program;
    await driver.manage().setTimeouts({ script: 3600 * 1000 });
    const page = screenOf(driver);
    await page.find("heading", { name: "Maintenant", timeout: 120000 });
    await waitFor(() => driver.executeScript("return !!document.getElementById('focus-title');"), {
      timeout: 120000,
      what: "the focus view",
    });
    await driver.executeScript(HELPERS);
    // What the bench needs to know of the list it reads from the database file, beside the
    // program: asked through the page, the whole snapshot was parsed and serialized again for
    // WebDriver inside the web process being measured (at 10k, 1.4 s and ~150 MB a call), which
    // no user ever makes it do.
    const db = new Database(file);
    const counts = async () => {
      const [row] = await db.query(
        "SELECT SUM(status = 'done') AS done, SUM(status <> 'done') AS open FROM tasks",
      );
      return { open: row.open, done: row.done };
    };

    // The oldest todo task: the first one with "Démarrer" in "Toutes les tâches".
    const firstTodo = async () => {
      const [row] = await db.query(
        "SELECT title FROM tasks WHERE status = 'todo' ORDER BY created_at ASC, id ASC LIMIT 1",
      );
      return row.title;
    };

    const m = { all: [], done: [], start: [], dialog: [], add: [], reopen: [] };
    for (let round = 1; round <= rounds; round += 1) {
      let c = await counts();
      m.all.push(await measure(driver, SHOW_VIEW, ["Toutes les tâches", c.open]));
      const todo = await firstTodo();
      await waitFor(() => driver.executeScript(SCROLL_TO_FIRST_TODO, todo), { timeout: 60000, what: "the card drawn" });
      m.start.push(await measure(driver, START_FIRST_TODO, todo));
      m.dialog.push(await measure(driver, OPEN_NEW_TASK));
      const title = `Tâche du banc ${round}`;
      await page.type("Que veux-tu faire ? (obligatoire)", title);
      m.add.push(await measure(driver, ADD_TASK, title));
      c = await counts();
      m.done.push(await measure(driver, SHOW_VIEW, ["Terminées", c.done]));
      m.reopen.push(await measure(driver, REOPEN_FIRST_DONE));
      print(
        `round ${round} at ${size} (${shape}): all ${m.all.at(-1).toFixed(0)} ms, start ${m.start.at(-1).toFixed(0)} ms, ` +
          `dialog ${m.dialog.at(-1).toFixed(0)} ms, add ${m.add.at(-1).toFixed(0)} ms, ` +
          `done ${m.done.at(-1).toFixed(0)} ms, reopen ${m.reopen.at(-1).toFixed(0)} ms`,
      );
    }
    const c = await counts();
    await measure(driver, SHOW_VIEW, ["Terminées", c.done]);
    await sleep(2000);
    const rssMb = webProcessMb(program.driverProcess.pid);
    const trips = [];
    for (let i = 0; i < Math.max(rounds, 10); i += 1) trips.push(await driver.executeAsyncScript(ROUND_TRIP));
    const where = await driver.executeAsyncScript(WHERE);
    print(
      `where at ${size} tasks, ${shape} (Terminées shown): dialog open+close ${where.own.toFixed(0)} ms ` +
        `(through the platform's modal call ${where.modal.toFixed(0)} ms), ` +
        `busy on+off ${where.busy.toFixed(0)} ms, list restyle+layout from nothing ${where.rebuild.toFixed(0)} ms, ` +
        `JSON.parse of the ${where.mb.toFixed(1)} MB snapshot ${where.parse.toFixed(0)} ms; ` +
        `${where.elements} elements in the page for ${where.cards} cards`,
    );

    const r = { trip: median(trips), rss: rssMb };
    for (const [key, values] of Object.entries(m)) r[key] = median(values);
    r.change = Math.max(r.start, r.add, r.reopen);
    if (size === Math.max(...sizes)) {
      await measure(driver, SHOW_VIEW, ["Toutes les tâches", c.open]);
      // The previous view's garbage is collected in the first seconds; the idle measure starts after.
      await sleep(10000);
      r.idleList = await idleCpu(program.driverProcess.pid, idleSeconds);
      await driver.executeScript("window.__bench.nav('Maintenant').click();");
      await page.find("heading", { name: "Maintenant" });
      await sleep(10000);
      r.idleNow = await idleCpu(program.driverProcess.pid, idleSeconds);
    }
    results[`${shape} ${size}`] = r;
    print(
      `medians at ${size} tasks, ${shape} (${rounds} rounds): get_snapshot round trip from the page ${r.trip.toFixed(1)} ms; ` +
        `Démarrer ${r.start.toFixed(0)} ms, Ajouter la tâche ${r.add.toFixed(0)} ms, Rouvrir ${r.reopen.toFixed(0)} ms, ` +
        `new-task dialog ${r.dialog.toFixed(0)} ms; Toutes les tâches shown ${r.all.toFixed(0)} ms, ` +
        `Terminées shown ${r.done.toFixed(0)} ms; web process ${r.rss.toFixed(0)} MB` +
        (r.idleList === undefined
          ? ""
          : `; idle CPU ${r.idleList.toFixed(2)} % (Toutes les tâches) vs ${r.idleNow.toFixed(2)} % (Maintenant)`),
    );
    await program.stop();
    program = undefined;
  });
}

test("ratios", { skip: !binary || !fixture }, () => {
  for (const shape of shapes) ratios(shape, results[`${shape} 1000`], results[`${shape} 10000`]);
});

function ratios(shape, small, large) {
  const ratio = (name, value, target) =>
    print(`ratio ${shape} ${name} ${Number.isFinite(value) ? value.toFixed(2) : "n/a"} (target <= ${target})`);
  // The slowest of the three changes, and the two long lists, against one snapshot round trip.
  ratio("page_change_1k_vs_round_trip", small ? small.change / small.trip : NaN, 4);
  ratio("page_change_10k_vs_round_trip", large ? large.change / large.trip : NaN, 3);
  ratio("view_all_10k_vs_round_trip", large ? large.all / large.trip : NaN, 3);
  ratio("view_done_10k_vs_round_trip", large ? large.done / large.trip : NaN, 4);
  ratio("webprocess_rss_10k_vs_1k", small && large ? large.rss / small.rss : NaN, 2);
  ratio("idle_cpu_list_10k_vs_now_view", large ? large.idleList / Math.max(large.idleNow, 0.01) : NaN, 1.5);
}
