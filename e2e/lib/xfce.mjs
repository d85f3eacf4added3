// An XFCE desktop of its own on X11: Xvfb, a session bus, xfwm4, xfce4-panel with only its
// Status Tray (the StatusNotifierItem host), and a notification server of the test's choice
// (xfce4-notifyd, dunst or GNOME's notification-daemon). Its programs run in its environment
// alone; what they draw is read from screenshots of the X screen and over AT-SPI.

import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { NotificationMonitor } from "./bus.mjs";
import { decodePng } from "./png.mjs";
import { run, startGroup, stopGroup } from "./processes.mjs";
import { startBus, startXServer } from "./session.mjs";
import { waitFor } from "./wait.mjs";

export const ITEM = "org.kde.StatusNotifierItem";
const WATCHER = "org.kde.StatusNotifierWatcher";
const PANEL_HEIGHT = 32;

export const SERVERS = {
  "xfce4-notifyd": "/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd",
  dunst: "/usr/bin/dunst",
  "notification-daemon": "/usr/lib/notification-daemon/notification-daemon",
};

// What each says its name is (GetServerInformation).
const SERVER_NAMES = { "xfce4-notifyd": "Xfce Notify Daemon", dunst: "dunst", "notification-daemon": "Notification Daemon" };

export const xfceAvailable = () =>
  ["/usr/bin/xfce4-panel", "/usr/bin/xfwm4", "/usr/bin/import", ...Object.values(SERVERS)].every(existsSync);

// A panel along the top with the Status Tray alone, so the first start asks nothing.
const panelConfig = `<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="${PANEL_HEIGHT}"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
`;

export class XfceDesktop {
  constructor(home, env, stops) {
    this.home = home;
    this.env = env;
    this.stops = stops;
    this.children = [];
    this.panel = null;
    this.server = null;
  }

  start(command, args, { env = {}, stdio = ["ignore", "ignore", "ignore"] } = {}) {
    const child = startGroup(command, args, { env: { ...this.env, ...env }, stdio });
    this.children.push(child);
    return child;
  }

  run(command, args, { timeout = 10000, env = {} } = {}) {
    return run(command, args, { timeout, env: { ...this.env, ...env } });
  }

  async call(dest, path, method, ...args) {
    const answer = await this.run("gdbus", ["call", "--session", "-d", dest, "-o", path, "-m", method, "--", ...args]);
    if (answer.code !== 0) throw new Error(`${method} failed: ${answer.stderr.trim()}`);
    return answer.stdout.trim();
  }

  property(dest, path, iface, name) {
    return this.call(dest, path, "org.freedesktop.DBus.Properties.Get", iface, name);
  }

  async registeredItems() {
    try {
      return await this.property(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisteredStatusNotifierItems");
    } catch {
      return "";
    }
  }

  // The bus name of the one tray item registered (other than `not`).
  itemName({ not, timeout = 20000 } = {}) {
    return waitFor(async () => {
      const names = [...(await this.registeredItems()).matchAll(/'(:[0-9.]+)\/StatusNotifierItem'/g)].map((m) => m[1]);
      return names.find((name) => name !== not) ?? null;
    }, { timeout, what: "the tray item to be registered" });
  }

  async startPanel() {
    this.panel = this.start("xfce4-panel", ["--disable-wm-check"]);
    await waitFor(async () => {
      try {
        return (await this.property(WATCHER, "/StatusNotifierWatcher", WATCHER, "IsStatusNotifierHostRegistered")).includes("true");
      } catch {
        return false;
      }
    }, { timeout: 20000, interval: 100, what: "the panel's Status Tray to be the host" });
  }

  // Whether the notification name has an owner; asked of the bus, so no server is started.
  async serverRuns() {
    const answer = await this.run("gdbus", ["call", "--session", "-d", "org.freedesktop.DBus", "-o",
      "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"]);
    return answer.stdout.includes("true");
  }

  async startServer(name) {
    await this.stopServer();
    this.server = this.start(SERVERS[name], []);
    await waitFor(() => this.serverRuns(), { timeout: 15000, what: `${name} to serve notifications` });
    // The one asked for, not one the bus started on demand.
    const info = await this.call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications.GetServerInformation");
    if (!info.includes(`'${SERVER_NAMES[name]}'`)) throw new Error(`${name} is not the server: ${info}`);
  }

  async stopServer() {
    if (!this.server) return;
    await stopGroup(this.server);
    this.server = null;
    await waitFor(async () => !(await this.serverRuns()), { timeout: 10000, what: "the notification server to go" });
  }

  // Watches the notification messages on this desktop's bus.
  async monitor() {
    const child = this.start("dbus-monitor", ["--session", "interface='org.freedesktop.Notifications'"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    const monitor = new NotificationMonitor(child);
    // Ready once it sees a call of ours; a notification server runs.
    await waitFor(async () => {
      await this.run("gdbus", ["call", "--session", "-d", "org.freedesktop.Notifications", "-o",
        "/org/freedesktop/Notifications", "-m", "org.freedesktop.Notifications.GetServerInformation"]);
      return /member=GetServerInformation/.test(monitor.text);
    }, { timeout: 10000, interval: 200, what: "dbus-monitor to watch the bus" });
    return monitor;
  }

  // The X screen as pixels ({ width, height, at(x, y) }).
  async screenshot() {
    const file = join(this.home, "screen.png");
    const answer = await this.run("import", ["-window", "root", "-depth", "8", `PNG24:${file}`], { timeout: 20000 });
    if (answer.code !== 0) throw new Error(`import failed: ${answer.stderr.trim()}`);
    return decodePng(readFileSync(file));
  }

  // The box of the panel's pixels that differ from `before` (a screenshot), or null.
  async panelChange(before) {
    const now = await this.screenshot();
    let box = null;
    for (let y = 0; y < PANEL_HEIGHT; y++) {
      for (let x = 0; x < now.width; x++) {
        if (now.at(x, y) === before.at(x, y)) continue;
        box = box ?? { left: x, right: x, top: y, bottom: y };
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y);
        box.bottom = Math.max(box.bottom, y);
      }
    }
    return box && { ...box, shot: now };
  }

  // The push buttons the notification server shows, by name, through AT-SPI.
  async accessibles(app) {
    const answer = await this.run("/usr/bin/python3", [join(import.meta.dirname, "atspi.py"), app], { timeout: 15000 });
    if (answer.code !== 0) throw new Error(`atspi.py failed: ${answer.stderr.trim()}`);
    return JSON.parse(answer.stdout);
  }

  async stop() {
    for (const child of this.children.splice(0).reverse()) await stopGroup(child);
    for (const stop of this.stops.reverse()) await stop();
    rmSync(this.home, { recursive: true, force: true });
  }
}

// Starts the desktop; `panel` false leaves it without a tray host until startPanel,
// `server` names the notification server (or null for none).
export async function startXfceDesktop({ panel = true, server = "xfce4-notifyd", screen = "1280x800x24" } = {}) {
  const home = mkdtempSync(join(process.env.VANTOLI_E2E_WORK ?? tmpdir(), "xfce-"));
  const stops = [];
  const x = await startXServer({ screen });
  stops.push(x.stop);
  const env = {
    ...x.env,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    HOME: home,
  };
  const channel = join(env.XDG_CONFIG_HOME, "xfce4", "xfconf", "xfce-perchannel-xml");
  mkdirSync(channel, { recursive: true });
  writeFileSync(join(channel, "xfce4-panel.xml"), panelConfig);
  // Services the bus starts (xfconfd, the accessibility bus) get these folders too.
  const bus = await startBus(env);
  stops.push(bus.stop);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const desktop = new XfceDesktop(home, env, stops);
  try {
    desktop.start("xfwm4", ["--compositor=off"]);
    await waitFor(async () => (await desktop.run("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"])).stdout.includes("window id"),
      { timeout: 30000, interval: 200, what: "xfwm4 to manage the screen" });
    if (server) await desktop.startServer(server);
    if (panel) await desktop.startPanel();
    return desktop;
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}
