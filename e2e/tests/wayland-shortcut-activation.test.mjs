// On Wayland: the quick-add shortcut through the GlobalShortcuts portal (a stub of the
// published interface), and the activation tokens that bring the window forward.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ITEM, desktopWith, helper, itemName, open, skip } from "../lib/wayland_scenario.mjs";
import { waitFor } from "../lib/wait.mjs";

test("the shortcut through the GlobalShortcuts portal", { skip }, async () => {
  const rows = [
    { name: "no portal", portal: null, available: false },
    { name: "a portal that binds", portal: "bind", available: true },
    { name: "a portal that refuses", portal: "refuse", available: false },
  ];
  for (const row of rows) {
    const desktop = await desktopWith({ waybar: false });
    let stub;
    let said = "";
    if (row.portal) {
      stub = desktop.start("/usr/bin/python3", [desktop.script("portal_stub.py"), row.portal], {
        stdio: ["pipe", "pipe", "inherit"],
      });
      stub.stdout.setEncoding("utf8");
      stub.stdout.on("data", (chunk) => (said += chunk));
      await waitFor(() => said.includes("ready"), { timeout: 10000, what: "the portal stub" });
    }
    const program = await open(desktop);
    if (row.portal) {
      await waitFor(() => /bound|refused/.test(said), { timeout: 10000, what: `${row.name}: the bind` });
    }
    if (row.portal === "bind") {
      assert.match(said, /bound CTRL\+SHIFT\+space/);
      await waitFor(async () => (await program.call("platform_status")).shortcutAvailable, {
        timeout: 10000,
        what: "the shortcut to be available",
      });
      await program.listen("vantoli:quick-add");
      // Another application's shortcut first, then ours: only ours asks for quick add.
      stub.stdin.write("activate another-id\n");
      stub.stdin.write("activate quick-add\n");
      await waitFor(() => said.includes("sent activate quick-add"), { timeout: 10000, what: "the signals" });
      await program.waitForEvents("vantoli:quick-add");
      stub.stdin.write("deactivate quick-add\n");
      stub.stdin.write("activate quick-add\n");
      await program.waitForEvents("vantoli:quick-add", { count: 2 });
      assert.equal((await program.received("vantoli:quick-add")).length, 2);
    } else {
      assert.equal((await program.call("platform_status")).shortcutAvailable, row.available, row.name);
    }
    await program.stop();
    await desktop.stop();
  }
});

test("the window is asked forward with the token a later launch, the tray or a notification hands over", { skip }, async () => {
  const desktop = await desktopWith({ waybar: true, mako: false });
  const server = helper(desktop, "notification_stub.py");
  await server.ready();
  // The program's Wayland requests, to see which token it activates its window with (sway
  // refuses tokens made without a pointer press, so the raise itself is not what is checked).
  let program = await open(desktop, { env: { WAYLAND_DEBUG: "1" } });
  // libwayland writes object ids as wl_surface@N up to 1.22 and wl_surface#N from 1.23.
  const activatedWith = (token) => {
    const requests = ["@", "#"].map((mark) => `.activate("${token}", wl_surface${mark}`);
    return waitFor(() => requests.some((request) => program.log.join("").includes(request)), {
      timeout: 10000,
      what: `an activation with ${token}`,
    });
  };
  const name = await itemName(desktop);

  // A launcher that sets only the variable the protocol defines.
  const later = await desktop.run(desktop.program, [], { env: { XDG_ACTIVATION_TOKEN: "e2e-launch-token" } });
  assert.equal(later.code, 0, later.stderr);
  await activatedWith("e2e-launch-token");

  // A host that hands a token over before the click, as Plasma's does.
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.ProvideXdgActivationToken`, "e2e-tray-token");
  await desktop.call(name, "/StatusNotifierItem", `${ITEM}.Activate`, "0", "0");
  await activatedWith("e2e-tray-token");

  // A click on a notification's body: the start-up nudge of a launch at login.
  await program.savePreferences({ onboardingDone: true, notificationsEnabled: true, quietStart: 0, quietEnd: 0 });
  await program.stop();
  program = await open(desktop, { args: ["--autostart"], env: { WAYLAND_DEBUG: "1" } });
  const id = await waitFor(() => /notify (\d+) Vantoli \| Rien en cours/.exec(server.said)?.[1], {
    timeout: 10000,
    what: "the start-up nudge",
  });
  server.say(`invoke ${id} default e2e-notification-token`);
  await activatedWith("e2e-notification-token");
});
