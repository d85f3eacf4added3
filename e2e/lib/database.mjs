// Reads and changes the program's database file directly with the sqlite3 command-line tool,
// beside the running program: what the tests check is what was written to disk.

import { join } from "node:path";
import { run } from "./processes.mjs";

// The database of a data folder (XDG_DATA_HOME).
export const databasePath = (dataHome) => join(dataHome, "org.vantoli.Vantoli", "vantoli.sqlite3");

// A value written into SQL text as a literal.
export function literal(value) {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return `'${String(value).replaceAll("'", "''")}'`;
}

export class Database {
  constructor(path) {
    this.path = path;
  }

  // Runs one or more statements; resolves the rows of the last one as objects.
  async query(sql) {
    // The program may hold the write lock for a moment: wait for it rather than fail.
    const args = ["-bail", "-json", "-cmd", ".timeout 5000", this.path, sql];
    const result = await run("sqlite3", args);
    if (result.code !== 0) {
      throw new Error(`sqlite3 failed (${result.code}) on ${sql}: ${result.stderr}`);
    }
    const out = result.stdout.trim();
    return out === "" ? [] : JSON.parse(out);
  }

  // The task of that title with its steps in order, or null.
  async task(title) {
    const [task] = await this.query(`SELECT * FROM tasks WHERE title = ${literal(title)}`);
    if (!task) return null;
    task.subtasks = await this.query(
      `SELECT * FROM subtasks WHERE task_id = ${literal(task.id)} ORDER BY position`,
    );
    return task;
  }

  async taskCount() {
    const [{ count }] = await this.query("SELECT count(*) AS count FROM tasks");
    return count;
  }

  // The saved preferences, as the program wrote them.
  async preferences() {
    const rows = await this.query("SELECT value FROM preferences");
    return rows.length === 0 ? null : JSON.parse(rows[0].value);
  }
}
