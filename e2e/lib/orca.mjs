// Orca, the screen reader, run headless with its speech logged: what a blind user hears is the
// `SPEECH OUTPUT` lines of its debug file. Keys reach the program through the X server
// (xdotool), as from a keyboard, so that Orca sees them first.
//
// Its speech server is a speech-dispatcher of our own: with no sound server its default output
// never answers and Orca would wait for it forever; espeak-ng on ALSA's null device answers.
// Orca refuses to start while another process named `orca` runs (other runs share the
// machine), and renames itself `orca`: a small launcher runs it under Python's own name.

import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { run, startGroup, stopGroup } from "./processes.mjs";
import { sleep, waitFor } from "./wait.mjs";

const python = "/usr/bin/python3";
const orcaLauncher = "/usr/bin/orca";

export const orcaMissing = () =>
  [orcaLauncher, "/usr/bin/speech-dispatcher", "/usr/lib/speech-dispatcher-modules/sd_espeak-ng"].find(
    (path) => !existsSync(path),
  );

const speechdConf = (folder) => `AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "fr"
LogLevel 3
LogDir "${folder}"
`;

// The debug file is block-buffered: each line written at once, so a test reads what was said
// as soon as it is said.
// Keys are not echoed: the transcript is what the program makes Orca say.
const customizations = `import orca.debug
import orca.settings
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
orca.settings.enableKeyEcho = False
`;

// Runs Orca's own launcher without its rename to `orca` and without its check for other Orcas
// of the same user, which would find those of other runs.
const launcher = `import sys
source = open(${JSON.stringify(orcaLauncher)}, encoding="utf-8").read()
ns = {"__name__": "vantoli_orca", "__file__": ${JSON.stringify(orcaLauncher)}}
exec(compile(source, ${JSON.stringify(orcaLauncher)}, "exec"), ns)
ns["setProcessName"] = lambda name: False
ns["otherOrcas"] = lambda: []
sys.argv = [${JSON.stringify(orcaLauncher)}] + sys.argv[1:]
sys.exit(ns["main"]())
`;

// The utterances of a debug file, in order.
export function spokenLines(text) {
  const out = [];
  for (const line of text.split("\n")) {
    // Orca 43 writes the voice after the text: 'text'{'established': False}.
    const match = /SPEECH OUTPUT: '(.*)' ?(\{.*\})?$/.exec(line);
    if (match) out.push(match[1]);
  }
  return out;
}

// Starts speech-dispatcher and Orca in `folder` (created); resolves the reader once Orca has
// spoken its first words.
export async function startOrca(folder) {
  mkdirSync(join(folder, "speechd", "modules"), { recursive: true });
  mkdirSync(join(folder, "prefs"), { recursive: true });
  writeFileSync(join(folder, "speechd", "speechd.conf"), speechdConf(folder));
  writeFileSync(
    join(folder, "speechd", "modules", "espeak-ng.conf"),
    readFileSync("/etc/speech-dispatcher/modules/espeak-ng.conf", "utf8"),
  );
  writeFileSync(join(folder, "prefs", "orca-customizations.py"), customizations);
  writeFileSync(join(folder, "launch.py"), launcher);
  const socket = join(folder, "speechd.sock");
  const env = { ...process.env, SPEECHD_ADDRESS: `unix_socket:${socket}` };
  const speechd = startGroup(
    "/usr/bin/speech-dispatcher",
    ["-s", "-t", "0", "-C", join(folder, "speechd"), "-c", "unix_socket", "-S", socket,
      "-P", join(folder, "speechd.pid"), "-L", folder],
    { env, stdio: "ignore" },
  );
  await waitFor(() => existsSync(socket), { what: "speech-dispatcher's socket" });
  const debugFile = join(folder, "orca.debug");
  const orca = startGroup(python, [join(folder, "launch.py"), "-u", join(folder, "prefs"), "--debug-file", debugFile], {
    env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let errors = "";
  orca.stderr.setEncoding("utf8");
  orca.stderr.on("data", (text) => {
    errors += text;
  });
  const reader = new Orca(speechd, orca, debugFile, () => errors);
  await waitFor(() => reader.spoken().length > 0 || orca.exitCode !== null, {
    timeout: 30000,
    what: "Orca's first words",
  });
  if (orca.exitCode !== null) throw new Error(`Orca did not start: ${errors}`);
  return reader;
}

class Orca {
  constructor(speechd, orca, debugFile, errors) {
    this.speechd = speechd;
    this.orca = orca;
    this.debugFile = debugFile;
    this.errors = errors;
    this.from = 0;
  }

  log() {
    try {
      return readFileSync(this.debugFile, "utf8");
    } catch {
      return "";
    }
  }

  spoken() {
    return spokenLines(this.log());
  }

  // What was said since the last mark.
  heard() {
    return this.spoken().slice(this.from);
  }

  mark() {
    this.from = this.spoken().length;
  }

  // Waits until the speech has been quiet for `quiet` ms (or `timeout` passed); resolves what
  // was said since the mark.
  async settle({ quiet = 1500, timeout = 15000 } = {}) {
    const deadline = Date.now() + timeout;
    let last = this.log().length;
    let since = Date.now();
    while (Date.now() < deadline) {
      await sleep(100);
      const now = this.log().length;
      if (now !== last) {
        last = now;
        since = Date.now();
      } else if (Date.now() - since >= quiet) {
        break;
      }
    }
    return this.heard();
  }

  // Waits for an utterance since the mark that matches `test` (text or regular expression).
  async waitToHear(test, { timeout = 15000 } = {}) {
    const matches = (line) => (test instanceof RegExp ? test.test(line) : line.includes(test));
    return waitFor(() => this.heard().find(matches), {
      timeout,
      what: `Orca to say ${test} (heard: ${JSON.stringify(this.heard())})`,
    });
  }

  // Keys as a keyboard sends them, to the window that has the X focus (xdotool names:
  // "Tab", "shift+Tab", "ctrl+shift+space", "Return", "h"), one at a time as a person types:
  // each once Orca has handled the one before and said what it says.
  async press(...keys) {
    for (const key of keys) {
      const before = this.keysHandled();
      const result = await run("xdotool", ["key", "--clearmodifiers", key]);
      if (result.code !== 0) throw new Error(`xdotool key ${key}: ${result.stderr}`);
      await waitFor(() => this.keysHandled() > before, { what: `Orca to handle the key ${key}` });
      await this.settle({ quiet: 500 });
    }
  }

  // A key the program grabs for the whole desktop (the quick-add shortcut): Orca never sees it.
  async shortcut(key) {
    const result = await run("xdotool", ["key", "--clearmodifiers", key]);
    if (result.code !== 0) throw new Error(`xdotool key ${key}: ${result.stderr}`);
    await this.settle({ quiet: 800 });
  }

  async type(text) {
    const result = await run("xdotool", ["type", "--delay", "60", text]);
    if (result.code !== 0) throw new Error(`xdotool type: ${result.stderr}`);
    await this.settle({ quiet: 500 });
  }

  keysHandled() {
    return this.log().split("PROCESS ATSPI_KEY_RELEASED_EVENT").length - 1;
  }

  async stop() {
    // Orca's whole debug log, kept for a look after the run.
    if (process.env.VANTOLI_E2E_ORCA_LOG) writeFileSync(process.env.VANTOLI_E2E_ORCA_LOG, this.log());
    await stopGroup(this.orca);
    await stopGroup(this.speechd);
  }
}

