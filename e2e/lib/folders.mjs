// Data, configuration and cache folders for one scenario file alone, so that what it writes
// never reaches the other scenarios. Sets them in this process's environment, which the
// programs it starts inherit.

import { mkdirSync } from "node:fs";
import { join } from "node:path";

export function ownFolders(name, { make = true } = {}) {
  const { home, env } = scenarioEnv(name, { make });
  Object.assign(process.env, env);
  return home;
}

// The same folders as environment variables to start a program with, leaving this process's
// own environment as it is; resolves { home, env }.
export function scenarioEnv(name, { make = true } = {}) {
  const home = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", name);
  const env = {
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  if (make) {
    for (const folder of Object.values(env)) mkdirSync(folder, { recursive: true });
  }
  return { home, env };
}

// Creates a task and starts it; resolves the task as the answer of the start gives it.
export async function startedTask(program, title) {
  const created = await program.call("create_task", {
    input: { title, note: "", dueAt: null, subtasks: [] },
  });
  const [task] = created.tasks;
  const started = await program.call("transition_task", {
    id: task.id,
    expectedVersion: task.version,
    action: "start",
    confirmSwitch: false,
  });
  return started.tasks.find((t) => t.id === task.id);
}
