// Processes started by the tests: each leads its own process group, which is recorded so that
// e2e/run stops it even when a test process dies, and is stopped whole when the test ends.

import { spawn, execFile } from "node:child_process";
import { appendFileSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { waitFor, within } from "./wait.mjs";

const started = new Set();

const groupsFile = () =>
  process.env.VANTOLI_E2E_WORK ? join(process.env.VANTOLI_E2E_WORK, "groups") : null;

function record(pid) {
  started.add(pid);
  if (groupsFile()) {
    appendFileSync(groupsFile(), `${pid}\n`);
  }
}

// A stopped group leaves the list, so its number is never signalled again once reused.
function forget(pid) {
  started.delete(pid);
  if (groupsFile()) {
    try {
      const left = readFileSync(groupsFile(), "utf8")
        .split("\n")
        .filter((line) => line && line !== String(pid));
      writeFileSync(groupsFile(), left.map((line) => `${line}\n`).join(""));
    } catch {
      // No list yet.
    }
  }
}

export function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { ...options, detached: true });
  if (child.pid !== undefined) {
    record(child.pid);
  }
  child.exited = new Promise((resolve) => {
    child.once("exit", (code, signal) => resolve({ code, signal }));
    child.once("error", (error) => resolve({ code: null, signal: null, error }));
  });
  return child;
}

// Sends TERM to the group, then KILL if it is still there after `grace` ms.
// The first line a started child writes on its standard output (an address, a display).
export function firstLine(child, what) {
  let text = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    text += chunk;
  });
  return waitFor(() => (text.includes("\n") ? text.split("\n")[0].trim() : null), {
    timeout: 10000,
    what,
  });
}

export async function stopGroup(child, grace = 3000) {
  if (!child || child.pid === undefined || !started.has(child.pid)) {
    return;
  }
  const kill = (signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {
      // Already gone.
    }
  };
  kill("SIGTERM");
  try {
    await within(child.exited, grace, "process group to stop");
  } catch {
    kill("SIGKILL");
  }
  // Members that outlive the leader (WebKit's helpers) go too.
  kill("SIGKILL");
  forget(child.pid);
}

process.on("exit", () => {
  for (const pid of started) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
});

// Runs a command to its end within `timeout` ms; resolves { code, stdout, stderr }.
export function run(command, args, { timeout = 10000, env } = {}) {
  return new Promise((resolve) => {
    execFile(
      command,
      args,
      { timeout, env: env ?? process.env, killSignal: "SIGKILL", maxBuffer: 16 << 20 },
      (error, stdout, stderr) => {
        resolve({
          code: error ? (typeof error.code === "number" ? error.code : null) : 0,
          killed: Boolean(error?.killed),
          stdout,
          stderr,
        });
      },
    );
  });
}

// Every process below `root`, with its command name, resident memory and CPU ticks.
export function processTree(root) {
  const rows = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const fields = stat.slice(close + 2).split(" ");
      const status = readFileSync(`/proc/${name}/status`, "utf8");
      const rss = Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
      rows.set(Number(name), {
        pid: Number(name),
        ppid: Number(fields[1]),
        comm,
        rssKb: rss,
        ticks: Number(fields[11]) + Number(fields[12]),
      });
    } catch {
      // Gone meanwhile.
    }
  }
  const below = (pid) => {
    for (let p = pid; p > 1; p = rows.get(p)?.ppid ?? 0) if (p === root) return true;
    return false;
  };
  return [...rows.values()].filter((row) => below(row.pid));
}
