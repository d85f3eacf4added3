// Drives the program for bench-memory: 1,000 tasks written into its database, then 200 task
// changes made through its page's bridge, the page refreshing after each as it does for a
// user. Reads the resident memory of the vantoli process itself.

import { readFileSync, readlinkSync, realpathSync } from "node:fs";
import { processTree } from "../../e2e/lib/processes.mjs";
import { startProgram } from "../../e2e/lib/program.mjs";
import { Database, databasePath } from "../../e2e/lib/database.mjs";
import { sleep } from "../../e2e/lib/wait.mjs";

const TASKS = 1000;
const CHANGES = 200;
const FIRST_READING = 20;
const SETTLE_MS = 3000;

const binary = process.env.VANTOLI_E2E_PROGRAM;
const database = new Database(databasePath(process.env.XDG_DATA_HOME));

// The program started by the driver: a descendant of the driver running our binary.
function programPid(driverPid) {
  const target = realpathSync(binary);
  for (const { pid } of processTree(driverPid)) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === target) return pid;
    } catch {
      // Not ours to read, or gone.
    }
  }
  throw new Error("the vantoli process was not found");
}

const rssMb = (pid) =>
  Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;

// A first start makes the database; the tasks are written while the program is stopped.
let program = await startProgram({ binary });
const { preferences } = await program.call("get_snapshot");
await program.call("save_preferences", { preferences: { ...preferences, onboardingDone: true } });
await program.stop();
await database.query(
  `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${TASKS})
   INSERT INTO tasks (id, title, note, status, created_at, updated_at)
   SELECT printf('00000000-0000-4000-8000-%012d', i), printf('Tâche numéro %d', i),
          'Une note de quelques mots pour cette tâche.', 'todo',
          1700000000000 + i, 1700000000000 + i FROM n`,
);

program = await startProgram({ binary });
const pid = programPid(program.driverProcess.pid);
let snapshot = await program.call("get_snapshot");
if (snapshot.tasks.length !== TASKS) {
  throw new Error(`expected ${TASKS} tasks, the program has ${snapshot.tasks.length}`);
}
const id = snapshot.tasks[0].id;
const readings = {};
for (let change = 1; change <= CHANGES; change++) {
  const task = snapshot.tasks.find((t) => t.id === id);
  snapshot = await program.call("update_task", {
    id,
    expectedVersion: task.version,
    input: { title: `Tâche changée ${change}`, note: task.note, dueAt: null, subtasks: [] },
  });
  if (change === FIRST_READING || change === CHANGES) {
    // The page's own refresh after the change, and any freeing, has time to happen.
    await sleep(SETTLE_MS);
    readings[change] = rssMb(pid);
    console.log(`rss of vantoli after change ${change}: ${readings[change].toFixed(1)} MB`);
  }
}
await program.stop();
const ratio = readings[CHANGES] / readings[FIRST_READING];
console.log(
  `ratio rss_after_${CHANGES}_vs_${FIRST_READING}_changes ${ratio.toFixed(2)} (target <= 1.05)`,
);
