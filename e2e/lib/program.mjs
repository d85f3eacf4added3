// Starts the program under WebKitGTK's WebDriver and talks to its pages through the same
// script bridge the interface uses.

import { createServer } from "node:net";
import { WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { assertNoGlibProblems, checkedEnv, glibProblems } from "./glib.mjs";
import { startGroup, stopGroup } from "./processes.mjs";
import { sleep, waitFor, within } from "./wait.mjs";

// The test host: the real shell with a small command set of its own (tests/shell/host).
export const hostBinary = () => process.env.VANTOLI_E2E_HOST;
// The program itself, or undefined while it is not built.
export const programBinary = () => process.env.VANTOLI_E2E_PROGRAM;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function driverReady(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/status`);
    return response.ok;
  } catch {
    return false;
  }
}

export class Program {
  constructor(driverProcess, driver, log) {
    this.driverProcess = driverProcess;
    this.driver = driver;
    this.log = log;
  }

  // Calls a command through the page's bridge; resolves { ok, value } (value: the answer or the
  // rejection value).
  async invoke(command, args, { bytes = false } = {}) {
    return this.driver.executeAsyncScript(
      `const [command, args, bytes, done] = arguments;
       const payload = bytes ? new Uint8Array(args) : args;
       window.__VANTOLI_INTERNALS__.invoke(command, payload).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (value) => done({ ok: false, value: value === undefined ? null : value }));`,
      command,
      args ?? null,
      bytes,
    );
  }

  // Like invoke, and fails the test unless the command answered successfully.
  async call(command, args) {
    const answer = await this.invoke(command, args);
    if (!answer.ok) {
      throw new Error(`${command} was rejected: ${JSON.stringify(answer.value)}`);
    }
    return answer.value;
  }

  // Saves the preferences as they are with `changes` over them.
  async savePreferences(changes) {
    const { preferences } = await this.call("get_snapshot");
    return this.call("save_preferences", { preferences: { ...preferences, ...changes } });
  }

  // Starts recording an event in the current window; resolves the listener's event id.
  async listen(event) {
    const answer = await this.driver.executeAsyncScript(
      `const [event, done] = arguments;
       const internals = window.__VANTOLI_INTERNALS__;
       window.__e2eEvents = window.__e2eEvents || {};
       const seen = (window.__e2eEvents[event] = window.__e2eEvents[event] || []);
       const handler = internals.transformCallback((e) => seen.push(e));
       internals.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler })
         .then((id) => done({ ok: true, id }), (error) => done({ ok: false, error }));`,
      event,
    );
    if (!answer.ok) {
      throw new Error(`listening to ${event} failed: ${JSON.stringify(answer.error)}`);
    }
    return answer.id;
  }

  // Every recorded event of that name in the current window, oldest first.
  async received(event) {
    return this.driver.executeScript(
      "return (window.__e2eEvents && window.__e2eEvents[arguments[0]]) || [];",
      event,
    );
  }

  async clearReceived(event) {
    await this.driver.executeScript(
      // Emptied in place: the listener holds this very array.
      "const seen = window.__e2eEvents && window.__e2eEvents[arguments[0]]; if (seen) seen.length = 0;",
      event,
    );
  }

  // Waits for `count` events of that name (optionally matching a payload test) and returns them.
  async waitForEvents(event, { count = 1, timeout = 10000, match } = {}) {
    return waitFor(
      async () => {
        const all = await this.received(event);
        const chosen = match ? all.filter((e) => match(e.payload)) : all;
        return chosen.length >= count ? chosen : null;
      },
      { timeout, what: `${count} "${event}" event(s)` },
    );
  }

  // Makes the window whose page is `view` ("main" or "reminder") the one the driver talks to.
  async useView(view, { timeout = 10000 } = {}) {
    return waitFor(
      async () => {
        for (const handle of await this.driver.getAllWindowHandles()) {
          await this.driver.switchTo().window(handle);
          const current = await this.driver.executeScript(
            "const root = document.getElementById('root'); return root && root.dataset.view;",
          );
          if (current === view) {
            return handle;
          }
        }
        return null;
      },
      { timeout, what: `the ${view} window` },
    );
  }

  async waitForBridge(timeout = 15000) {
    await waitFor(
      () =>
        this.driver.executeScript(
          "return document.readyState === 'complete' && !!window.__VANTOLI_INTERNALS__;",
        ),
      { timeout, what: "the page and its bridge" },
    );
  }

  // The GLib warnings and criticals the program (or the driver) has written so far.
  glibProblems() {
    return glibProblems(this.log.join(""));
  }

  async stop() {
    try {
      await within(this.driver.quit(), 5000, "ending the WebDriver session");
    } catch {
      // The process group goes below in any case.
    }
    await stopGroup(this.driverProcess);
    assertNoGlibProblems(this.log.join(""));
  }
}

// Starts `binary` (the test host by default) through WebKitWebDriver with exactly `args`;
// `env` adds to the environment the program starts in (for instance its LANG). With `user`
// ({ uid, gid, env }: a desktop of another user), the driver and the program run as that user
// in that environment alone.
export async function startProgram({
  binary = hostBinary(),
  args = [],
  env = {},
  user,
  timeout = 30000,
} = {}) {
  const port = await freePort();
  const log = [];
  // The driver starts the program in its own environment, and hands on its output.
  const driverProcess = startGroup("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "pipe", "pipe"],
    env: user ? checkedEnv({ ...user.env, ...env }) : { ...checkedEnv(), ...env },
    ...(user?.uid !== undefined ? { uid: user.uid, gid: user.gid } : {}),
  });
  for (const stream of [driverProcess.stdout, driverProcess.stderr]) {
    stream.setEncoding("utf8");
    stream.on("data", (text) => {
      log.push(text);
      if (process.env.VANTOLI_E2E_VERBOSE) {
        process.stderr.write(text);
      }
    });
  }
  try {
    await waitFor(() => driverReady(port), { timeout: 10000, what: "WebKitWebDriver" });
    const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
    const driver = WebDriver.createSession(executor, {
      "webkitgtk:browserOptions": { binary, args },
    });
    await within(driver.getSession(), timeout, "the WebDriver session to start");
    await driver.manage().setTimeouts({ script: 20000 });
    const program = new Program(driverProcess, driver, log);
    await program.waitForBridge();
    return program;
  } catch (error) {
    await stopGroup(driverProcess);
    error.message += `\n--- WebKitWebDriver and program output:\n${log.join("").slice(-4000)}`;
    throw error;
  }
}

export { sleep };
