// The web engine looks every family of a font stack up again for each size and weight it draws,
// and each family the machine lacks costs it a full fontconfig match with its alias checks
// (about 2 ms). With the style sheet's stacks on a machine without Segoe UI, Inter and the
// other systems' fonts, that was most of the first view's layout. Here each family is checked
// once, and every font-family declaration of the page's own style sheets keeps only the
// families the machine has. The engine skips a missing family anyway, so the same fonts are
// drawn, in the same order of preference.

import { readStorage, writeStorage } from './page';

// Drawn in a family and in two different fallbacks: the widths agree only when the family
// itself draws both. Letters every Latin font has, so that a font present on the machine is
// never taken for a missing one.
const PROBE_TEXT = 'mmmmmmmmmmlli WQ 0123';
const BASES = ['monospace', 'serif'] as const;

// Keywords that always name a font; the others (system-ui, ui-monospace…) depend on the machine.
const ALWAYS_PRESENT = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'inherit', 'initial', 'unset', 'revert']);

// The entries of a font-family value, each as written (quotes kept), split at the commas that
// are not inside quotes.
export function splitFamilies(value: string): string[] {
  const entries: string[] = [];
  let current = '';
  let quote = '';
  for (let i = 0; i < value.length; i += 1) {
    const c = value[i];
    if (quote !== '') {
      current += c;
      if (c === '\\' && i + 1 < value.length) {
        i += 1;
        current += value[i];
      } else if (c === quote) {
        quote = '';
      }
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (c === ',') {
      entries.push(current.trim());
      current = '';
    } else {
      current += c;
    }
  }
  if (current.trim() !== '') entries.push(current.trim());
  return entries.filter((entry) => entry !== '');
}

// The stack without the families the machine lacks; the last entry, the stack's own fallback,
// always stays.
export function narrowStack(entries: readonly string[], present: (entry: string) => boolean): string[] {
  return entries.filter(
    (entry, index) => index === entries.length - 1 || ALWAYS_PRESENT.has(entry.toLowerCase()) || present(entry),
  );
}

// Measures, in one layout, which entries draw with a font of their own. When the two fallbacks
// cannot be told apart (no layout, or one font for both), every entry counts as present.
export function measurePresentFamilies(entries: Iterable<string>, doc: Document = document): Set<string> {
  // The box's own font is a fallback too, so that it does not look the page's stack up itself.
  const box = doc.createElement('div');
  box.setAttribute('aria-hidden', 'true');
  box.style.cssText =
    'position:absolute;left:-10000px;top:0;visibility:hidden;white-space:nowrap;font:400 16px monospace';
  const probe = (stack: string) => {
    const span = doc.createElement('span');
    span.style.fontFamily = stack;
    span.textContent = PROBE_TEXT;
    box.append(span);
    return span;
  };
  const bases = BASES.map((base) => probe(base));
  const probes = [...entries].map((entry) => ({ entry, spans: BASES.map((base) => probe(`${entry}, ${base}`)) }));
  doc.body.append(box);
  const width = (span: HTMLElement) => span.getBoundingClientRect().width;
  const present = new Set<string>();
  const distinguishable = width(bases[0]) !== width(bases[1]);
  for (const { entry, spans } of probes) {
    if (!distinguishable || width(spans[0]) === width(spans[1])) present.add(entry);
  }
  box.remove();
  return present;
}

function styleRules(rules: CSSRuleList, into: CSSStyleRule[]): void {
  for (const rule of Array.from(rules)) {
    if (rule instanceof CSSStyleRule) {
      const value = rule.style.getPropertyValue('font-family');
      // A stack made at use time (a custom property) is left to the engine.
      if (value !== '' && !value.includes('var(')) into.push(rule);
    }
    // Rules inside @media, @supports and the like, and nested rules.
    let nested: CSSRuleList | undefined;
    try {
      nested = (rule as CSSGroupingRule).cssRules;
    } catch {
      nested = undefined;
    }
    if (nested) styleRules(nested, into);
  }
}

interface FoundStacks {
  rules: CSSStyleRule[];
  // Each rule's stack as the sheet wrote it.
  stacks: string[][];
  // The entries to check, each once, in the order of the sheets.
  asked: string[];
}

function findStacks(doc: Document): FoundStacks {
  const rules: CSSStyleRule[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      styleRules(sheet.cssRules, rules);
    } catch {
      // A sheet whose rules cannot be read is left as it is.
    }
  }
  const stacks = rules.map((rule) => splitFamilies(rule.style.getPropertyValue('font-family')));
  const asked = new Set<string>();
  for (const entries of stacks) {
    for (const entry of entries.slice(0, -1)) {
      if (!ALWAYS_PRESENT.has(entry.toLowerCase())) asked.add(entry);
    }
  }
  return { rules, stacks, asked: [...asked] };
}

function applyStacks(found: FoundStacks, present: ReadonlySet<string>): number {
  let changed = 0;
  found.rules.forEach((rule, index) => {
    const entries = found.stacks[index];
    const narrowed = narrowStack(entries, (entry) => present.has(entry)).join(', ');
    if (rule.style.getPropertyValue('font-family') === narrowed) return;
    rule.style.setProperty('font-family', narrowed, rule.style.getPropertyPriority('font-family'));
    changed += 1;
  });
  return changed;
}

// The last start's answer, so that a start does not measure before its first view: the
// families asked, and those the machine had.
export const FONT_FAMILIES_STORAGE_KEY = 'vantoli-font-families';
// The check that follows a start that used the last answer, once the first view is drawn.
export const FONT_RECHECK_DELAY_MS = 2000;

function remembered(asked: readonly string[]): Set<string> | null {
  const text = readStorage(FONT_FAMILIES_STORAGE_KEY);
  if (text === null) return null;
  try {
    const stored = JSON.parse(text) as unknown;
    if (typeof stored !== 'object' || stored === null) return null;
    const { asked: storedAsked, present } = stored as { asked?: unknown; present?: unknown };
    if (!Array.isArray(storedAsked) || !Array.isArray(present)) return null;
    if (storedAsked.length !== asked.length || storedAsked.some((entry, i) => entry !== asked[i])) return null;
    return new Set(present.filter((entry): entry is string => typeof entry === 'string'));
  } catch {
    return null;
  }
}

// Without storage the next start measures again.
function remember(asked: readonly string[], present: ReadonlySet<string>): void {
  writeStorage(FONT_FAMILIES_STORAGE_KEY, JSON.stringify({ asked, present: [...present] }));
}

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a.size === b.size && [...a].every((x) => b.has(x));

// Narrows every font-family declaration of the document's style sheets; returns how many
// changed. With the last start's answer for the same families, the stacks follow it at once and
// the machine is checked again later (a font installed since then appears at that moment).
// Without `keeps` the answer is read but never written: only the main window keeps it.
export function narrowFontStacks(
  doc: Document = document,
  measure: (entries: Iterable<string>) => Set<string> = (entries) => measurePresentFamilies(entries, doc),
  later: (check: () => void) => void = (check) => window.setTimeout(check, FONT_RECHECK_DELAY_MS),
  keeps = true,
): number {
  const found = findStacks(doc);
  if (found.asked.length === 0) return 0;
  const keep = (present: ReadonlySet<string>) => {
    if (keeps) remember(found.asked, present);
  };
  const known = remembered(found.asked);
  if (known) {
    later(() => {
      const present = measure(found.asked);
      if (sameSet(present, known)) return;
      keep(present);
      applyStacks(found, present);
    });
    return applyStacks(found, known);
  }
  const present = measure(found.asked);
  keep(present);
  return applyStacks(found, present);
}
