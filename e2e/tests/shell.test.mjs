// The shell end to end: windows, embedded assets and their policy, the script bridge and its
// permission check, events to every window, single instance.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startProgram, hostBinary } from "../lib/program.mjs";
import { assertNoGlibProblems, checkedEnv } from "../lib/glib.mjs";
import { run } from "../lib/processes.mjs";
import { programWindow, sizeHints, geometry } from "../lib/windows.mjs";
import { waitFor } from "../lib/wait.mjs";

let program;
before(async () => {
  program = await startProgram();
});
after(async () => {
  await program?.stop();
});

test("the main window opens at 1100 x 780 and asks for at least 640 x 540", async () => {
  const window = await programWindow("Vantoli");
  const box = await geometry(window);
  assert.deepEqual([box.width, box.height], [1100, 780]);
  assert.deepEqual((await sizeHints(window)).min, { width: 640, height: 540 });
  const inner = await program.driver.executeScript(
    "return [window.innerWidth, window.innerHeight];",
  );
  assert.deepEqual(inner, [1100, 780]);
});

test("pages come from the embedded assets with their security policy", async () => {
  const answers = await program.driver.executeAsyncScript(`
    const done = arguments[0];
    const look = async (path) => {
      const response = await fetch(path);
      return { status: response.status, type: response.headers.get("content-type"),
               csp: response.headers.get("content-security-policy") };
    };
    Promise.all(["/index.html", "/index.html?reminder=1", "/assets/page.css",
                 "/assets/page.js", "/nowhere.html", "/assets/"].map(look))
      .then(done, (e) => done(String(e)));`);
  const [index, withQuery, css, js, missing, folder] = answers;
  assert.equal(index.status, 200);
  assert.match(index.type, /^text\/html/);
  assert.match(index.csp, /default-src 'self'/);
  assert.match(index.csp, /script-src 'self'/);
  assert.equal(withQuery.status, 200);
  assert.match(css.type, /^text\/css/);
  assert.match(js.type, /javascript/);
  assert.equal(missing.status, 404);
  assert.equal(folder.status, 404);
});

test("the policy is enforced: hashed inline script runs, other script does not", async () => {
  const result = await program.driver.executeAsyncScript(`
    const done = arguments[0];
    const out = { hashed: window.__hashedInlineRan === true };
    try { out.eval = eval("1 + 1"); } catch (e) { out.eval = e.name; }
    window.__injected = false;
    const script = document.createElement("script");
    script.textContent = "window.__injected = true;";
    document.head.appendChild(script);
    out.injected = window.__injected;
    fetch("http://127.0.0.1:9/").then(() => { out.foreign = "loaded"; done(out); },
                                      () => { out.foreign = "refused"; done(out); });`);
  assert.deepEqual(result, { hashed: true, eval: "EvalError", injected: false, foreign: "refused" });
});

test("the bridge answers, rejects and applies the permission set", async () => {
  assert.deepEqual(await program.invoke("echo", { a: [1, "é"], b: null }), {
    ok: true,
    value: { a: [1, "é"], b: null },
  });
  assert.deepEqual(await program.invoke("fail", { message: "Échec « voulu »." }), {
    ok: false,
    value: "Échec « voulu ».",
  });
  assert.deepEqual(await program.invoke("no_such_command", {}), {
    ok: false,
    value: "Command no_such_command not found",
  });
  for (const name of ["plugin:window|close", "plugin:event|emit", "plugin:shell|open"]) {
    assert.deepEqual(await program.invoke(name, {}), {
      ok: false,
      value: `Command ${name} not allowed by ACL`,
    });
  }
  assert.deepEqual(await program.invoke("bytes_length", [1, 2, 3, 250], { bytes: true }), {
    ok: true,
    value: 4,
  });
  // Answers arrive in their own time and reach the right caller.
  const [slow, fast] = await program.driver.executeAsyncScript(`
    const done = arguments[0];
    const invoke = window.__VANTOLI_INTERNALS__.invoke;
    Promise.all([invoke("delayed_echo", { ms: 400, value: "lent" }),
                 invoke("delayed_echo", { ms: 10, value: "rapide" })]).then(done, done);`);
  assert.deepEqual([slow, fast], ["lent", "rapide"]);
});

test("a call given up through its signal rejects at once and its answer is dropped unread", async () => {
  const seen = await program.driver.executeAsyncScript(`
    const done = arguments[0];
    const invoke = window.__VANTOLI_INTERNALS__.invoke;
    const parse = JSON.parse;
    const parsed = [];
    JSON.parse = (text) => { parsed.push(text); return parse(text); };
    const early = new AbortController();
    early.abort(new Error("déjà abandonné"));
    const late = new AbortController();
    const outcome = (promise) => promise.then((v) => "answered " + v, (e) => "rejected " + e.message);
    const given = outcome(invoke("delayed_echo", { ms: 300, value: "abandonné" }, { signal: late.signal }));
    const before = outcome(invoke("delayed_echo", { ms: 10, value: "jamais" }, { signal: early.signal }));
    late.abort(new Error("abandonné"));
    Promise.all([given, before]).then(async (outcomes) => {
      // A call answered after the given-up one proves that its answer had arrived.
      await new Promise((r) => setTimeout(r, 400));
      const next = await invoke("delayed_echo", { ms: 10, value: "suivant" });
      JSON.parse = parse;
      done({ outcomes, next, parsed });
    });`);
  assert.deepEqual(seen.outcomes, ["rejected abandonné", "rejected déjà abandonné"]);
  assert.equal(seen.next, "suivant");
  assert.deepEqual(seen.parsed, ['"suivant"']);
});

test("events reach their listeners until they unlisten", async () => {
  const id = await program.listen("host:unit");
  assert.equal(typeof id, "number");
  await program.call("emit", { event: "host:unit", payload: { n: 1, texte: "« é »" } });
  const [first] = await program.waitForEvents("host:unit");
  assert.deepEqual(first, { event: "host:unit", id, payload: { n: 1, texte: "« é »" } });

  assert.equal(await program.call("plugin:event|unlisten", { event: "host:unit", eventId: id }), null);
  await program.call("emit", { event: "host:unit", payload: { n: 2 } });
  // A later event that is still listened to proves the second one had its chance to arrive.
  await program.listen("host:after");
  await program.call("emit", { event: "host:after", payload: null });
  await program.waitForEvents("host:after");
  assert.equal((await program.received("host:unit")).length, 1);
});

test("the reminder window opens at 520 x 520 and events reach both windows", async () => {
  await program.call("open_reminder");
  const reminder = await programWindow("Vantoli — un rappel");
  const box = await geometry(reminder);
  assert.deepEqual([box.width, box.height], [520, 520]);
  assert.deepEqual((await sizeHints(reminder)).min, { width: 360, height: 360 });

  // The ping goes out once both pages listen to it: the reminder page may still be loading.
  for (const view of ["reminder", "main"]) {
    await program.useView(view);
    await program.waitForBridge();
    const listening = await program.driver.executeAsyncScript(
      "const done = arguments[0]; window.__ready.then(done, () => done(false));",
    );
    assert.equal(listening, true, `the ${view} page listens`);
  }
  await program.call("emit", { event: "host:ping", payload: { to: "tous" } });
  for (const view of ["main", "reminder"]) {
    await program.useView(view);
    await program.waitForBridge();
    const received = await waitFor(
      () =>
        program.driver.executeScript(
          "return (window.__received || []).filter((e) => e.event === 'host:ping');",
        ).then((events) => (events.length > 0 ? events : null)),
      { what: `host:ping in the ${view} window` },
    );
    assert.deepEqual(received[0].payload, { to: "tous" });
  }
  await program.useView("main");
});

test("a second launch hands over its arguments and ends at once", async () => {
  await program.useView("main");
  await program.listen("host:second-instance");
  const env = { ...process.env };
  delete env.WEBKIT_INSPECTOR_SERVER;
  const second = await run(hostBinary(), ["--autostart"], { timeout: 15000, env: checkedEnv(env) });
  assert.equal(second.killed, false, "the second launch did not end");
  assert.equal(second.code, 0, second.stderr);
  assertNoGlibProblems(second.stderr, "the second launch");
  const [event] = await program.waitForEvents("host:second-instance");
  assert.deepEqual(event.payload.arguments.slice(1), ["--autostart"]);
});
