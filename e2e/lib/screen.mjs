// Finds what a user sees on the program's page by role and accessible name, and acts on it
// the way a user would: WebDriver clicks and typed keys, never a script setting values.
//
// The names are worked out in the page with a small version of the accessible-name rules
// (aria-labelledby, aria-label, the label of a field, else the text without aria-hidden
// parts), enough for the program's own markup.

import { Key } from "selenium-webdriver";
import { sleep, waitFor } from "./wait.mjs";

// Runs in the page: every shown element of `role` inside `scope` (the document when null),
// with its accessible name.
const QUERY = `
const [role, scope] = arguments;
const root = scope || document;
const selectors = {
  alert: '[role="alert"]',
  article: 'article, [role="article"]',
  button: 'button, [role="button"], input[type="button"], input[type="submit"], summary',
  checkbox: 'input[type="checkbox"], [role="checkbox"]',
  combobox: 'select, [role="combobox"]',
  dialog: 'dialog[open], [role="dialog"]',
  heading: 'h1, h2, h3, h4, h5, h6, [role="heading"]',
  navigation: 'nav, [role="navigation"]',
  region: 'section[aria-label], section[aria-labelledby], [role="region"]',
  status: '[role="status"]',
  textbox:
    'textarea, input:not([type]), input[type="text"], input[type="search"], [role="textbox"]',
};
const normal = (text) => text.replace(/\\s+/g, ' ').trim();
const textOf = (node) => {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent;
  if (node.nodeType !== Node.ELEMENT_NODE) return '';
  if (node.getAttribute('aria-hidden') === 'true') return '';
  if (node.hasAttribute('aria-label')) return ' ' + node.getAttribute('aria-label') + ' ';
  const inner = Array.from(node.childNodes).map(textOf).join('');
  const tag = node.tagName;
  return tag === 'KBD' || tag === 'SPAN' || tag === 'STRONG' ? inner : ' ' + inner + ' ';
};
const nameOf = (element) => {
  const labelledBy = element.getAttribute('aria-labelledby');
  if (labelledBy) {
    return normal(labelledBy.split(/\\s+/).map((id) => {
      const target = document.getElementById(id);
      return target ? textOf(target) : '';
    }).join(' '));
  }
  if (element.hasAttribute('aria-label')) return normal(element.getAttribute('aria-label'));
  if (element.matches('input, textarea, select')) {
    const labels = element.labels ? Array.from(element.labels) : [];
    return normal(labels.map(textOf).join(' '));
  }
  if (element.matches('dialog, section, nav, article, [role="alert"], [role="status"]')) return '';
  return normal(textOf(element));
};
const shown = (element) => {
  if (element.closest('[hidden]')) return false;
  for (let node = element.parentElement; node; node = node.parentElement) {
    const ownSummary = element.tagName === 'SUMMARY' && element.parentElement === node;
    if (node.tagName === 'DETAILS' && !node.open && !ownSummary) return false;
  }
  const style = window.getComputedStyle(element);
  if (style.visibility === 'hidden') return false;
  return element.getClientRects().length > 0 || element.matches('[role="status"], [role="alert"]');
};
return Array.from(root.querySelectorAll(selectors[role] || '[role="' + role + '"]'))
  .filter(shown)
  .map((element) => ({ element, name: nameOf(element), text: normal(element.textContent || '') }));
`;

function matches(expected, actual) {
  if (expected === undefined) return true;
  return expected instanceof RegExp ? expected.test(actual) : expected === actual;
}

const describe = (role, name) => `${role}${name === undefined ? "" : ` "${name}"`}`;

export class Screen {
  // `scope`: a WebElement the queries stay inside (a dialog, a card), or null for the page.
  constructor(driver, scope = null, label = "the page") {
    this.driver = driver;
    this.scope = scope;
    this.label = label;
  }

  // Every shown element of that role, with its name and text: [{ element, name, text }].
  async all(role, { name, text } = {}) {
    const found = await this.driver.executeScript(QUERY, role, this.scope);
    return found.filter((entry) => matches(name, entry.name) && matches(text, entry.text));
  }

  // Waits for exactly one shown element of that role and name, and returns it.
  async find(role, options = {}) {
    const { timeout = 10000, ...filter } = options;
    const what = `${describe(role, filter.name)} in ${this.label}`;
    return waitFor(
      async () => {
        const found = await this.all(role, filter);
        if (found.length > 1) {
          const names = found.map((f) => f.name).join(" | ");
          throw new Error(`${found.length} elements match ${what}: ${names}`);
        }
        return found[0]?.element;
      },
      { timeout, what },
    );
  }

  // Waits until no element of that role and name is shown.
  async gone(role, options = {}) {
    const { timeout = 10000, ...filter } = options;
    await waitFor(async () => (await this.all(role, filter)).length === 0, {
      timeout,
      what: `${describe(role, filter.name)} to leave ${this.label}`,
    });
  }

  // A screen limited to one element, found by role and name.
  async within(role, options = {}) {
    const element = await this.find(role, options);
    return new Screen(this.driver, element, describe(role, options.name));
  }

  async click(role, options) {
    // A long list draws a far card's control again in full as it comes near the screen: an
    // element found just before (gone, or not drawn yet) is then looked up anew.
    for (let attempt = 1; ; attempt += 1) {
      const element = await this.find(role, options);
      let replaced = false;
      const gone = (error) => {
        const redrawn = ["StaleElementReferenceError", "ElementNotInteractableError"].includes(error?.name);
        if (attempt >= 5 || (!redrawn && !/not found/.test(error?.message))) {
          throw error;
        }
        replaced = true;
        return true;
      };
      await waitFor(() => element.isEnabled().catch(gone), {
        what: `${describe(role, options?.name)} to be enabled`,
      });
      if (!replaced) await element.click().catch(gone);
      if (!replaced) return element;
      await sleep(100);
    }
  }

  // Types into the text field with that label, after what it holds already.
  async type(label, text) {
    const field = await this.find("textbox", { name: label });
    // Lines of a text area are typed with the Enter key.
    const keys = text.split("\n").flatMap((line, i) => (i === 0 ? [line] : [Key.ENTER, line]));
    await field.sendKeys(...keys);
    return field;
  }

  // The text of the whole scope as a user reads it, spaces made single.
  async text() {
    return textShown(this.driver, this.scope);
  }

  // Waits until the scope's text contains `part`.
  async waitForText(part, { timeout = 10000 } = {}) {
    let last = "";
    try {
      await waitFor(
        async () => {
          last = await this.text();
          return matches(part, last) || (typeof part === "string" && last.includes(part));
        },
        { timeout, what: `"${part}" in ${this.label}` },
      );
    } catch (error) {
      error.message += `\n--- ${this.label} shows: ${last.slice(0, 2000)}`;
      throw error;
    }
  }
}

// The text of an element (the page when null) as it is laid out, lines joined by single
// spaces. WebKit's WebDriver text runs blocks together, so the page's own layout text is read.
export async function textShown(driver, element = null) {
  const text = await driver.executeScript(
    "return (arguments[0] || document.body).innerText;",
    element,
  );
  return text.replace(/\s+/g, " ").trim();
}

// The page as a whole.
export const screenOf = (driver) => new Screen(driver);

// The accessible name of the element that has the keyboard focus.
export async function focusedName(driver) {
  return driver.executeScript(`
    const element = document.activeElement;
    if (!element) return null;
    const labels = element.labels ? Array.from(element.labels) : [];
    return (element.getAttribute('aria-label') || labels.map((l) => l.textContent).join(' ') ||
      element.textContent || '').replace(/\\s+/g, ' ').trim();`);
}

// Presses a key with Ctrl held, as a shortcut is typed.
export async function pressCtrl(driver, key) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();
}
