// The environment that starts the program under a given locale. A locale the machine has
// not generated is built into a private folder of this run (localedef + LOCPATH), so the
// scenarios need no change to the system; null when even that is not possible.

import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { run } from "./processes.mjs";

const normal = (name) => name.toLowerCase().replace(/utf-?8/, "utf8");

// The locale's own variables only: nothing left from the caller's LC_* or LANGUAGE.
const base = (name) => ({
  LANG: name,
  LC_ALL: undefined,
  LC_MESSAGES: undefined,
  LC_TIME: undefined,
  LC_NUMERIC: undefined,
  LANGUAGE: undefined,
});

export async function localeEnv(name) {
  const known = await run("locale", ["-a"]);
  if (known.stdout.split("\n").some((line) => normal(line.trim()) === normal(name))) {
    return base(name);
  }
  const [language, charset = "UTF-8"] = name.split(".");
  const folder = join(process.env.VANTOLI_E2E_WORK ?? "/tmp", "locales");
  mkdirSync(folder, { recursive: true });
  const built = await run("localedef", ["-i", language, "-f", charset, join(folder, name)], {
    timeout: 60000,
  });
  if (built.code !== 0 && built.code !== 1) return null;
  const env = { ...base(name), LOCPATH: folder };
  // The C library must really take it: `locale` complains when it falls back to C.
  const check = await run("locale", [], { env: { ...process.env, ...env } });
  return check.stderr.trim() === "" ? env : null;
}

// The environment of the process `pid` as a map.
export async function environmentOf(pid) {
  const { readFile } = await import("node:fs/promises");
  const text = await readFile(`/proc/${pid}/environ`, "utf8");
  return Object.fromEntries(
    text
      .split("\0")
      .filter(Boolean)
      .map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]),
  );
}
