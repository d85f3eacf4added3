// No view is wider than a 1100x780 window: every view, every settings tab and the task
// editor, in every theme, at text scales 1, 1.25 and 1.5, with and without the dyslexia font.

import { sizeScenario } from "../lib/layout.mjs";

await sizeScenario(1100, 780, ["compact", "wide"]);
