// Fields in the palette in all four themes, read from the screenshot's pixels: a drop-down and
// an unticked checkbox are filled with the theme's --surface (the engine's own drawing ignores
// the page's colours), with the theme's text colour and control border.

import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { scenarioEnv } from "../lib/folders.mjs";
import { startProgram, programBinary } from "../lib/program.mjs";
import { decodePng } from "../lib/png.mjs";
import { screenOf } from "../lib/screen.mjs";
import { waitFor } from "../lib/wait.mjs";

const binary = programBinary();
const skip = binary ? false : "the vantoli program is not built";

// theme: [--surface, --text, --control-border]; "system" follows the desktop, light here.
const PALETTES = {
  light: ["#ffffff", "rgb(25, 29, 31)", "rgb(123, 139, 126)"],
  dark: ["#222527", "rgb(250, 251, 248)", "rgb(120, 133, 124)"],
  system: ["#ffffff", "rgb(25, 29, 31)", "rgb(123, 139, 126)"],
  calm: ["#193c2d", "rgb(250, 251, 248)", "rgb(114, 151, 125)"],
};

let program;
let page;

const near = (a, b) =>
  [1, 3, 5].every((i) => Math.abs(parseInt(a.slice(i, i + 2), 16) - parseInt(b.slice(i, i + 2), 16)) <= 3);

before(async () => {
  if (skip) return;
  const { env } = scenarioEnv("theme-fields");
  program = await startProgram({ binary, env });
  page = screenOf(program.driver);
  await program.savePreferences({ onboardingDone: true });
  const nav = await page.within("navigation", { name: "Navigation principale" });
  await nav.click("button", { name: "Paramètres" });
});

after(async () => {
  await program?.stop();
});

for (const [theme, [surface, text, border]] of Object.entries(PALETTES)) {
  test(`the ${theme} theme draws the drop-down and an unticked box in its palette`, { skip }, async () => {
    const driver = program.driver;
    await program.savePreferences({ theme, dyslexiaFont: false });
    await waitFor(() => driver.executeScript("return document.documentElement.dataset.theme === arguments[0];", theme), {
      what: `the ${theme} theme`,
    });
    const measure = () =>
      driver.executeScript(`
      const pick = (e) => { const r = e.getBoundingClientRect(); const s = getComputedStyle(e);
        return { left: r.left, top: r.top, width: r.width, height: r.height, color: s.color,
          border: s.borderTopColor, outline: s.outlineColor }; };
      const box = document.querySelector('#settings-display-panel input[type=checkbox]');
      box.scrollIntoView({ block: 'center' });
      return { select: pick(document.getElementById('setting-theme')), box: { ...pick(box), checked: box.checked } };`);
    // The page may still be settling from the change (a refresh, a late status): the pixels
    // count once the fields stand where they stood when the picture was taken.
    let fields;
    let fill;
    await waitFor(
      async () => {
        fields = await measure();
        const shot = decodePng(Buffer.from(await driver.takeScreenshot(), "base64"));
        const { select, box } = fields;
        // Inside the drop-down's left padding, and the middle of the box.
        fill = {
          select: shot.at(select.left + 6, select.top + select.height / 2),
          box: shot.at(box.left + box.width / 2, box.top + box.height / 2),
        };
        const still = JSON.stringify(await measure()) === JSON.stringify(fields);
        return still && near(fill.select, surface) && near(fill.box, surface);
      },
      { timeout: 5000, interval: 200, what: "the fields in the palette" },
    ).catch(() => undefined);
    const { select, box } = fields;
    assert.equal(box.checked, false);
    assert.ok(near(fill.select, surface) && near(fill.box, surface), `${JSON.stringify(fill)} is ${surface}`);
    assert.deepEqual(
      [select.color, select.border, box.outline],
      [text, border, border],
      "text and borders of the fields",
    );
  });
}
