// A second, private desktop for scenarios that need one without the usual services: an X
// server of its own and session buses of its own.

import { startGroup, stopGroup } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

function firstLine(child, what) {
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

// Xvfb on a display it picks itself; resolves { display, stop }.
export async function startXServer() {
  const child = startGroup(
    "Xvfb",
    ["-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const number = await firstLine(child, "Xvfb to start");
  return { display: `:${number}`, stop: () => stopGroup(child) };
}

// A session bus; resolves { address, stop }.
export async function startBus() {
  const child = startGroup("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await firstLine(child, "the session bus to start");
  return { address, stop: () => stopGroup(child) };
}
