// Vantoli on a Wayland desktop (headless sway, e2e/lib/wayland.mjs): the platform status and
// the close behaviour per desktop, and a panel that starts after a launch at login.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ITEM, app, closeMain, desktopWith, itemName, mainView, onCleanup, open, skip } from "../lib/wayland_scenario.mjs";
import { waitFor } from "../lib/wait.mjs";

test("platform status and close behaviour on each desktop", { skip }, async () => {
  const rows = [
    { name: "Wayland with waybar", waybar: true, tray: true, shortcut: false },
    { name: "Wayland without a tray host", waybar: false, tray: false, shortcut: false },
    { name: "XWayland with waybar", waybar: true, xwayland: true, tray: true, shortcut: true },
  ];
  for (const row of rows) {
    const desktop = await desktopWith({ waybar: row.waybar, xwayland: row.xwayland });
    const env = row.xwayland ? { GDK_BACKEND: "x11" } : {};
    const program = await open(desktop, { env });
    const status = await program.call("platform_status");
    if (row.xwayland) {
      // A virtual keyboard brings its own keymap: XWayland's keymap changes, and the X key grab
      // is taken anew without a word on the program's standard error (checked when it stops).
      await waitFor(() => mainView(desktop), { timeout: 10000, what: "the window under XWayland" });
      const typed = await desktop.run("wtype", ["-k", "Escape"]);
      assert.equal(typed.code, 0, typed.stderr);
    }
    assert.equal(status.trayAvailable, row.tray, row.name);
    assert.equal(status.shortcutAvailable, row.shortcut, row.name);

    await program.listen("vantoli:tray-unavailable");
    await waitFor(() => mainView(desktop), { timeout: 10000, what: `${row.name}: the main window` });
    await closeMain(desktop);
    if (row.tray) {
      await waitFor(async () => !(await mainView(desktop)), { timeout: 10000, what: `${row.name}: the window hidden` });
    } else {
      await program.waitForEvents("vantoli:tray-unavailable");
      assert.ok(await mainView(desktop), `${row.name}: the window stays`);
    }
    await program.stop();
    await desktop.stop();
  }
});

test("a panel that starts 5 s after a launch at login still gets the tray; the window stays hidden", { skip }, async () => {
  const desktop = await desktopWith({ waybar: false });
  // Started by itself, as the session starts it (a driver would show a window of its own).
  const child = desktop.start(desktop.program, ["--autostart"], {
    env: { G_DEBUG: "fatal-criticals" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  onCleanup(async () => assert.equal(stderr, ""));
  await waitFor(async () => (await desktop.run("gdbus", ["call", "--session", "-d", "org.freedesktop.DBus", "-o",
    "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner", app])).stdout.includes("true"),
  { timeout: 15000, what: "the program to start" });
  // The panel of a session that is still starting.
  await new Promise((resolve) => setTimeout(resolve, 5000));
  assert.equal(await mainView(desktop), undefined);
  await desktop.startWaybar();
  const name = await itemName(desktop);
  assert.equal(await mainView(desktop), undefined);
  // The tray is the way back to the window.
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.Activate`, "0", "0");
  await waitFor(() => mainView(desktop), { timeout: 10000, what: "the window shown by the tray" });
});
