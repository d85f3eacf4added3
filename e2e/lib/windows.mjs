// The program's own X windows, found by their class and title.

import { run } from "./processes.mjs";
import { geometry, isViewable, xprop } from "./desktop.mjs";
import { waitFor } from "./wait.mjs";

export const appClass = "^org\\.vantoli\\.Vantoli$";

// The viewable top-level window of the program with this exact title.
export async function programWindow(title, { timeout = 10000 } = {}) {
  return waitFor(
    async () => {
      const found = await run("xdotool", ["search", "--onlyvisible", "--classname", appClass], {
        timeout: 10000,
      });
      for (const id of found.stdout.split("\n").filter(Boolean)) {
        const name = await run("xdotool", ["getwindowname", id], { timeout: 10000 });
        if (name.stdout.replace(/\n$/, "") === title && (await isViewable(id))) {
          return id;
        }
      }
      return null;
    },
    { timeout, what: `the window "${title}"` },
  );
}

// The size limits the window asks of the window manager.
export async function sizeHints(window) {
  const text = await xprop(window, "WM_NORMAL_HINTS");
  const min = /program specified minimum size: (\d+) by (\d+)/.exec(text);
  return { min: min ? { width: Number(min[1]), height: Number(min[2]) } : null };
}

export { geometry };
