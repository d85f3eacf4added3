// The settings' view of the desktop: the platform status, start at login switched on and off
// through its autostart entry, and the answer to the notification request.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { access, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { startProgram } from "../lib/program.mjs";

const vantoli = join(process.env.VANTOLI_E2E_BUILD, "vantoli");

// Folders of its own: the entry written here must not outlive this file.
const home = join(process.env.VANTOLI_E2E_WORK, "platform-status");
process.env.XDG_DATA_HOME = join(home, "data");
process.env.XDG_CONFIG_HOME = join(home, "config");
const entry = join(process.env.XDG_CONFIG_HOME, "autostart", "org.vantoli.Vantoli.desktop");

const explained =
  "Les notifications natives sont configurées pour Vantoli. Sous Windows, installe l’application puis ouvre-la depuis le menu Démarrer. Sous Windows, le premier rappel est une notification simple ; à partir du deuxième, elle propose Toujours dessus (20 minutes), Pause et Terminée ; son bouton Fermer (la croix) la ferme et ferme aussi le rappel dans Vantoli ; elle reste affichée jusqu’à ta réponse si l’option est cochée, et disparaît après une action sur ta tâche dans Vantoli. Sous macOS et Linux, les notifications restent simples. Le son reste contrôlé par le système ; le mode calme utilise seulement l’indicateur et les rappels internes.";

let program;

before(async () => {
  await mkdir(process.env.XDG_DATA_HOME, { recursive: true });
  await mkdir(process.env.XDG_CONFIG_HOME, { recursive: true });
  program = await startProgram({ binary: vantoli });
});

after(async () => {
  await program?.stop();
});

async function exists(path) {
  try {
    await access(path);
    return true;
  } catch {
    return false;
  }
}

test("the platform status tells what works on this desktop", async () => {
  const status = await program.call("platform_status");
  // The driver hands objects back with their keys in its own order.
  assert.deepEqual(Object.keys(status).sort(), [
    "autostartEnabled",
    "dataDir",
    "doNotDisturb",
    "fullscreen",
    "notifications",
    "shortcutAvailable",
    "trayAvailable",
  ]);
  assert.equal(status.autostartEnabled, false);
  // The harness runs a tray host and nothing else holds the shortcut.
  assert.equal(status.trayAvailable, true);
  assert.equal(status.shortcutAvailable, true);
  assert.equal(status.notifications, explained);
  assert.equal(
    status.doNotDisturb,
    "unsupported: détection non disponible ; utilise le mode calme ou hyperfocus",
  );
  assert.equal(
    status.fullscreen,
    "unsupported: détection non disponible ; utilise hyperfocus pendant une présentation",
  );
  assert.equal(status.dataDir, join(process.env.XDG_DATA_HOME, "org.vantoli.Vantoli"));
});

test("start at login writes its entry, and removes it when switched off", async () => {
  const on = await program.call("set_autostart", { enabled: true });
  assert.equal(on.autostartEnabled, true);
  const text = await readFile(entry, "utf8");
  assert.match(text, /^\[Desktop Entry\]$/m);
  assert.ok(text.includes(`Exec="${vantoli}" --autostart\n`), text);
  assert.equal((await program.call("platform_status")).autostartEnabled, true);

  // Switching it on again is no failure.
  assert.equal((await program.call("set_autostart", { enabled: true })).autostartEnabled, true);

  const off = await program.call("set_autostart", { enabled: false });
  assert.equal(off.autostartEnabled, false);
  assert.equal(await exists(entry), false);
  assert.equal((await program.call("platform_status")).autostartEnabled, false);
});

test("an entry hidden by the user reads as off", async () => {
  await program.call("set_autostart", { enabled: true });
  await writeFile(entry, (await readFile(entry, "utf8")) + "Hidden=true\n");
  assert.equal((await program.call("platform_status")).autostartEnabled, false);
  await program.call("set_autostart", { enabled: false });
});

test("the notification request is answered with where to check", async () => {
  assert.equal(
    await program.call("request_notifications"),
    "partial: demande transmise ; vérifie aussi les notifications de Vantoli dans les réglages du système",
  );
});
