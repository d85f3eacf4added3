// A Wayland desktop of its own: headless sway, a session bus, mako for notifications and,
// when asked, waybar as the StatusNotifierItem tray host. sway refuses to run as root, so a
// suite running as root runs the desktop, and the programs on it, as the user nobody, with
// folders of its own.

import { execFile } from "node:child_process";
import {
  chmodSync,
  chownSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { programBinary } from "./program.mjs";
import { firstLine, startGroup, stopGroup } from "./processes.mjs";
import { waitFor } from "./wait.mjs";

const NOBODY = 65534;
const asRoot = process.getuid() === 0;

export const waylandAvailable = () =>
  ["sway", "waybar", "mako", "swaymsg"].every((tool) =>
    (process.env.PATH ?? "").split(":").some((dir) => existsSync(join(dir, tool))),
  );

function chownTree(path, uid, gid) {
  chownSync(path, uid, gid);
  for (const entry of readdirSync(path, { withFileTypes: true })) {
    const inner = join(path, entry.name);
    if (entry.isDirectory()) chownTree(inner, uid, gid);
    else chownSync(inner, uid, gid);
  }
}

export class WaylandDesktop {
  constructor(home, env, identity, program) {
    this.home = home;
    this.program = program;
    this.env = env;
    this.identity = identity;
    this.children = [];
    this.waybar = null;
  }

  // For startProgram: the user and the whole environment of this desktop.
  get user() {
    return { ...this.identity, env: this.env };
  }

  // A helper script of e2e/lib, where this desktop's user can read it.
  script(name) {
    return join(this.home, "lib", name);
  }

  get dataDir() {
    return join(this.env.XDG_DATA_HOME, "org.vantoli.Vantoli");
  }

  start(command, args, { env = {}, stdio = ["ignore", "ignore", "ignore"] } = {}) {
    const child = startGroup(command, args, {
      env: { ...this.env, ...env },
      stdio,
      ...this.identity,
    });
    this.children.push(child);
    return child;
  }

  // Runs a command on this desktop to its end; resolves { code, stdout, stderr }.
  run(command, args, { timeout = 10000, env = {} } = {}) {
    return new Promise((resolve) => {
      execFile(
        command,
        args,
        { timeout, env: { ...this.env, ...env }, killSignal: "SIGKILL", ...this.identity },
        (error, stdout, stderr) =>
          resolve({ code: error ? (typeof error.code === "number" ? error.code : null) : 0, stdout, stderr }),
      );
    });
  }

  // A method call on the session bus; resolves gdbus's printed answer or throws.
  async call(dest, path, method, ...args) {
    const answer = await this.run("gdbus", ["call", "--session", "-d", dest, "-o", path, "-m", method, "--", ...args]);
    if (answer.code !== 0) {
      throw new Error(`${method} failed: ${answer.stderr.trim()}`);
    }
    return answer.stdout.trim();
  }

  async property(dest, path, iface, name) {
    return this.call(dest, path, "org.freedesktop.DBus.Properties.Get", iface, name);
  }

  // The items registered with the StatusNotifierWatcher ("" when there is no watcher).
  async registeredItems() {
    try {
      return await this.property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
    } catch {
      return "";
    }
  }

  // sway's windows (views) with their app id or X11 class, title, pid and focus.
  async views() {
    const answer = await this.run("swaymsg", ["-r", "-t", "get_tree"]);
    const views = [];
    const walk = (node) => {
      if ((node.type === "con" || node.type === "floating_con") && node.pid) {
        views.push({
          appId: node.app_id ?? node.window_properties?.class ?? null,
          title: node.name,
          pid: node.pid,
          focused: node.focused,
          shell: node.shell,
        });
      }
      for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
    };
    walk(JSON.parse(answer.stdout));
    return views;
  }

  async startWaybar() {
    this.waybar = this.start("waybar", []);
    await waitFor(
      async () => {
        try {
          return (await this.property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered")).includes("true");
        } catch {
          return false;
        }
      },
      { timeout: 15000, interval: 100, what: "waybar's tray to be the host" },
    );
  }

  async stopWaybar() {
    await stopGroup(this.waybar);
    this.waybar = null;
  }

  async stop() {
    for (const child of this.children.splice(0).reverse()) {
      await stopGroup(child);
    }
    rmSync(this.home, { recursive: true, force: true });
  }
}

// Starts the desktop; `waybar` false leaves it without a tray host, `xwayland` gives it an X
// server too (its DISPLAY is in desktop.env.DISPLAY then), `mako` false leaves the
// notification service to the test.
export async function startWaylandDesktop({ waybar = true, xwayland = false, mako = true } = {}) {
  const home = mkdtempSync(join(tmpdir(), "vantoli-wayland-"));
  chmodSync(home, 0o755);
  const folders = { runtime: "runtime", config: "config", data: "data", cache: "cache" };
  for (const name of Object.values(folders)) mkdirSync(join(home, name));
  chmodSync(join(home, "runtime"), 0o700);
  mkdirSync(join(home, "config", "waybar"));
  writeFileSync(join(home, "sway.conf"), `output * resolution 1280x800\n${xwayland ? "" : "xwayland disable\n"}`);
  writeFileSync(
    join(home, "config", "waybar", "config"),
    JSON.stringify({ layer: "top", position: "top", height: 30, "modules-right": ["tray"], tray: { spacing: 4 } }),
  );
  // The program (with the files it reads beside it) and the helper scripts are copied in, so
  // that the desktop's user reaches them wherever the build and the checkout are.
  mkdirSync(join(home, "bin"));
  mkdirSync(join(home, "lib"));
  let program = programBinary();
  if (program) {
    const icon = join(dirname(program), "notification-icon.png");
    if (existsSync(icon)) copyFileSync(icon, join(home, "bin", basename(icon)));
    copyFileSync(program, join(home, "bin", basename(program)));
    program = join(home, "bin", basename(program));
  }
  for (const name of readdirSync(import.meta.dirname).filter((file) => file.endsWith(".py"))) {
    copyFileSync(join(import.meta.dirname, name), join(home, "lib", name));
  }
  const identity = asRoot ? { uid: NOBODY, gid: NOBODY } : {};
  if (asRoot) chownTree(home, NOBODY, NOBODY);

  const env = {
    PATH: process.env.PATH,
    HOME: home,
    LANG: "C.UTF-8",
    XDG_RUNTIME_DIR: join(home, folders.runtime),
    XDG_CONFIG_HOME: join(home, folders.config),
    XDG_DATA_HOME: join(home, folders.data),
    XDG_CACHE_HOME: join(home, folders.cache),
  };
  const desktop = new WaylandDesktop(home, env, identity, program);
  try {
    const bus = desktop.start("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
      stdio: ["ignore", "pipe", "ignore"],
    });
    env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus, "the session bus to start");
    desktop.start("sway", ["-c", join(home, "sway.conf")], {
      env: { WLR_BACKENDS: "headless", WLR_LIBINPUT_NO_DEVICES: "1", WLR_RENDERER: "pixman" },
    });
    const socket = await waitFor(
      () => readdirSync(env.XDG_RUNTIME_DIR).find((name) => /^wayland-\d+$/.test(name)) ?? null,
      { timeout: 15000, what: "sway to start" },
    );
    env.WAYLAND_DISPLAY = socket;
    env.SWAYSOCK = join(env.XDG_RUNTIME_DIR,
      await waitFor(() => readdirSync(env.XDG_RUNTIME_DIR).find((name) => name.startsWith("sway-ipc.")) ?? null,
        { timeout: 10000, what: "sway's socket" }));
    if (xwayland) {
      const file = join(home, "display");
      await desktop.run("swaymsg", ["exec", `printf %s "$DISPLAY" > ${file}`]);
      env.DISPLAY = await waitFor(async () => {
        const text = existsSync(file) ? (await import("node:fs")).readFileSync(file, "utf8") : "";
        return text || null;
      }, { timeout: 10000, what: "XWayland's display" });
    }
    if (mako) desktop.start("mako", []);
    if (waybar) await desktop.startWaybar();
    return desktop;
  } catch (error) {
    await desktop.stop();
    throw error;
  }
}
