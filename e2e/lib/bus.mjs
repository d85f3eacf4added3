// Watches the notification messages on the session bus with dbus-monitor, so a test can check
// what the program asked of the notification server and what the server answered.

import { run, startGroup, stopGroup } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

export class NotificationMonitor {
  constructor(child) {
    this.child = child;
    this.text = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      this.text += chunk;
    });
  }

  // The messages seen so far, each as its header line and its argument lines.
  messages() {
    return this.text
      .split(/\n(?=(?:method call|method return|signal|error) )/)
      .filter((block) => /^(method call|method return|signal|error) /.test(block));
  }

  // Notify calls whose text includes `needle`.
  notifyCalls(needle) {
    return this.messages().filter((m) => /member=Notify\b/.test(m) && m.includes(needle));
  }

  // NotificationClosed signals as { id, reason }.
  closedSignals() {
    return this.messages()
      .filter((m) => /^signal .*member=NotificationClosed/.test(m))
      .map((m) => {
        const [id, reason] = [...m.matchAll(/uint32 (\d+)/g)].map((x) => Number(x[1]));
        return { id, reason };
      });
  }

  async stop() {
    await stopGroup(this.child);
  }
}

export async function monitorNotifications() {
  const child = startGroup(
    "dbus-monitor",
    ["--session", "interface='org.freedesktop.Notifications'"],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const monitor = new NotificationMonitor(child);
  // Ready once it sees a call of ours.
  await waitFor(
    async () => {
      await run("gdbus", ["call", "--session", "-d", "org.freedesktop.Notifications", "-o",
        "/org/freedesktop/Notifications", "-m",
        "org.freedesktop.Notifications.GetServerInformation"], { timeout: 5000 });
      return /member=GetServerInformation/.test(monitor.text);
    },
    { timeout: 10000, interval: 200, what: "dbus-monitor to watch the bus" },
  );
  return monitor;
}
