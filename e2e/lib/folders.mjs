// Data, configuration and cache folders for one scenario file alone, so that what it writes
// never reaches the other scenarios. Sets them in this process's environment, which the
// programs it starts inherit.

import { mkdirSync } from "node:fs";
import { join } from "node:path";

export function ownFolders(name, { make = true } = {}) {
  const home = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", name);
  for (const [variable, folder] of [
    ["XDG_DATA_HOME", "data"],
    ["XDG_CONFIG_HOME", "config"],
    ["XDG_CACHE_HOME", "cache"],
  ]) {
    process.env[variable] = join(home, folder);
    if (make) {
      mkdirSync(process.env[variable], { recursive: true });
    }
  }
  return home;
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
