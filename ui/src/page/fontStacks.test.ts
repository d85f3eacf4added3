import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  FONT_FAMILIES_STORAGE_KEY,
  measurePresentFamilies,
  narrowFontStacks,
  narrowStack,
  splitFamilies,
} from './fontStacks';

describe('splitFamilies', () => {
  it.each([
    ['sans-serif', ['sans-serif']],
    [`'Segoe UI', Inter, system-ui, sans-serif`, [`'Segoe UI'`, 'Inter', 'system-ui', 'sans-serif']],
    [`"A, B", C`, [`"A, B"`, 'C']],
    [`"Say \\"hi\\", ok", serif`, [`"Say \\"hi\\", ok"`, 'serif']],
    [` Verdana ,  'DejaVu Sans' ,sans-serif `, ['Verdana', `'DejaVu Sans'`, 'sans-serif']],
    ['', []],
  ])('%s', (value, expected) => {
    expect(splitFamilies(value)).toEqual(expected);
  });
});

describe('narrowStack', () => {
  const present = (names: string[]) => (entry: string) => names.includes(entry);
  it.each([
    ['keeps the families the machine has, in order', [`'Segoe UI'`, 'Inter', 'Arial', 'sans-serif'], ['Arial'], ['Arial', 'sans-serif']],
    ['keeps the last entry even when missing', [`'Segoe UI'`, 'Inter'], [], ['Inter']],
    ['keeps the generic keywords without asking', ['Georgia', 'serif', 'Foo'], [], ['serif', 'Foo']],
    ['leaves a stack of present families alone', ['Inter', 'sans-serif'], ['Inter'], ['Inter', 'sans-serif']],
  ])('%s', (_name, entries, names, expected) => {
    expect(narrowStack(entries, present(names))).toEqual(expected);
  });
});

const unquote = (entry: string) => entry.replace(/^(['"])(.*)\1$/, '$2');
const families = (rule: CSSStyleRule) => splitFamilies(rule.style.getPropertyValue('font-family')).map(unquote);

describe('narrowFontStacks', () => {
  afterEach(() => {
    document.head.querySelectorAll('style').forEach((style) => style.remove());
    localStorage.clear();
  });

  const sheet = (text: string) => {
    const style = document.createElement('style');
    style.textContent = text;
    document.head.append(style);
    return style.sheet as CSSStyleSheet;
  };

  it('rewrites each declaration of the page sheets, nested rules and priorities included', () => {
    const css = sheet(`
      :root { font-family: 'Segoe UI', Inter, system-ui, Arial, sans-serif; color: red; }
      :root[data-dyslexia='true'] { font-family: Verdana, 'DejaVu Sans', sans-serif; }
      @media (min-width: 1px) { kbd { font-family: ui-monospace, 'DejaVu Sans Mono', monospace; } }
      code { font-family: Menlo, monospace !important; }
      p { font-family: inherit; }
      pre { font-family: var(--mono), monospace; }
      .plain { color: blue; }
    `);
    // The machine has Arial, DejaVu Sans and DejaVu Sans Mono, however the sheet quotes them.
    const has = ['DejaVu Sans', 'DejaVu Sans Mono', 'Arial'];
    const measure = vi.fn((entries: Iterable<string>) => new Set([...entries].filter((entry) => has.includes(unquote(entry)))));
    expect(narrowFontStacks(document, measure, () => undefined)).toBe(4);

    // Every family asked once, the last entries and the keywords never.
    const asked = [...measure.mock.calls[0][0]];
    expect(asked).toHaveLength(new Set(asked).size);
    expect(asked).not.toContain('sans-serif');
    expect(asked).not.toContain('monospace');
    expect(asked).not.toContain('inherit');

    const rules = Array.from(css.cssRules);
    const root = rules[0] as CSSStyleRule;
    expect(families(root)).toEqual(['Arial', 'sans-serif']);
    expect(root.style.getPropertyValue('color')).toBe('red');
    expect(families(rules[1] as CSSStyleRule)).toEqual(['DejaVu Sans', 'sans-serif']);
    const kbd = (rules[2] as CSSMediaRule).cssRules[0] as CSSStyleRule;
    expect(families(kbd)).toEqual(['DejaVu Sans Mono', 'monospace']);
    const code = rules[3] as CSSStyleRule;
    expect(families(code)).toEqual(['monospace']);
    expect(code.style.getPropertyPriority('font-family')).toBe('important');
    expect(families(rules[4] as CSSStyleRule)).toEqual(['inherit']);
    expect((rules[5] as CSSStyleRule).style.getPropertyValue('font-family')).toBe('var(--mono), monospace');
  });

  it('asks nothing when no stack has an entry to check', () => {
    sheet(`body { font-family: sans-serif; }`);
    const measure = vi.fn(() => new Set<string>());
    expect(narrowFontStacks(document, measure)).toBe(0);
    expect(measure).not.toHaveBeenCalled();
  });

  it('follows the last start at once, and checks the machine again later', () => {
    const stack = `'Segoe UI', Inter, sans-serif`;
    const measureWith = (has: string[]) =>
      vi.fn((entries: Iterable<string>) => new Set([...entries].filter((entry) => has.includes(unquote(entry)))));
    const start = () => sheet(`:root { font-family: ${stack}; }`).cssRules[0] as CSSStyleRule;

    // First start: measured, and the answer kept.
    start();
    const first = measureWith(['Inter']);
    narrowFontStacks(document, first, () => undefined);
    expect(first).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(FONT_FAMILIES_STORAGE_KEY)).not.toBeNull();
    document.head.querySelectorAll('style').forEach((style) => style.remove());

    // Next start: the kept answer, no measure before the first view.
    const rule = start();
    const checks: (() => void)[] = [];
    const second = measureWith(['Inter', 'Segoe UI']);
    narrowFontStacks(document, second, (check) => checks.push(check));
    expect(second).not.toHaveBeenCalled();
    expect(families(rule)).toEqual(['Inter', 'sans-serif']);

    // Segoe UI was installed meanwhile: the later check brings it back and keeps the new answer.
    expect(checks).toHaveLength(1);
    checks[0]();
    expect(families(rule)).toEqual(['Segoe UI', 'Inter', 'sans-serif']);
    const third = measureWith([]);
    narrowFontStacks(document, third, () => undefined);
    expect(third).not.toHaveBeenCalled();
  });

  it('reads the kept answer but writes none when it does not keep it', () => {
    const stack = () => sheet(`:root { font-family: 'Segoe UI', Inter, sans-serif; }`).cssRules[0] as CSSStyleRule;
    const clear = () => document.head.querySelectorAll('style').forEach((style) => style.remove());
    const measureWith = (has: string[]) =>
      vi.fn((entries: Iterable<string>) => new Set([...entries].filter((entry) => has.includes(unquote(entry)))));
    const setItem = vi.spyOn(Storage.prototype, 'setItem');

    // Nothing kept: measured, applied, not written.
    const first = stack();
    narrowFontStacks(document, measureWith(['Inter']), () => undefined, false);
    expect(families(first)).toEqual(['Inter', 'sans-serif']);
    expect(setItem).not.toHaveBeenCalled();

    // The main window's answer is followed at once; the later check applies a change, keeps none.
    clear();
    stack();
    narrowFontStacks(document, measureWith([]), () => undefined);
    const kept = localStorage.getItem(FONT_FAMILIES_STORAGE_KEY);
    setItem.mockClear();
    clear();
    const rule = stack();
    const checks: (() => void)[] = [];
    const later = measureWith(['Inter']);
    narrowFontStacks(document, later, (check) => checks.push(check), false);
    expect(later).not.toHaveBeenCalled();
    expect(families(rule)).toEqual(['sans-serif']);
    checks.forEach((check) => check());
    expect(families(rule)).toEqual(['Inter', 'sans-serif']);
    expect(setItem).not.toHaveBeenCalled();
    expect(localStorage.getItem(FONT_FAMILIES_STORAGE_KEY)).toBe(kept);
    setItem.mockRestore();
  });

  it.each([
    ['other families', JSON.stringify({ asked: ['Roboto'], present: [] })],
    ['a damaged value', '{"asked":'],
    ['a value of another shape', JSON.stringify({ asked: 'Inter' })],
  ])('measures again when the kept answer holds %s', (_name, stored) => {
    localStorage.setItem(FONT_FAMILIES_STORAGE_KEY, stored);
    const rule = sheet(`:root { font-family: Inter, sans-serif; }`).cssRules[0] as CSSStyleRule;
    const measure = vi.fn(() => new Set<string>());
    narrowFontStacks(document, measure, () => undefined);
    expect(measure).toHaveBeenCalledTimes(1);
    expect(families(rule)).toEqual(['sans-serif']);
  });
});

describe('measurePresentFamilies', () => {
  afterEach(() => vi.restoreAllMocks());

  // Widths as the engine would draw them: a present family draws the probe itself.
  const widths = (present: string[]) =>
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const stack = splitFamilies(this.style.fontFamily);
      const drawn = stack.find((entry) => present.includes(entry) || entry === 'monospace' || entry === 'serif');
      return { width: drawn === undefined ? 0 : 10 + drawn.length } as DOMRect;
    });

  it('tells present from missing families and leaves nothing in the page', () => {
    widths(['Arial']);
    const before = document.body.childElementCount;
    expect(measurePresentFamilies(['Arial', '"Segoe UI"'])).toEqual(new Set(['Arial']));
    expect(document.body.childElementCount).toBe(before);
  });

  it('counts every family as present when the two fallbacks cannot be told apart', () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 0 } as DOMRect);
    expect(measurePresentFamilies(['Arial', '"Segoe UI"'])).toEqual(new Set(['Arial', '"Segoe UI"']));
  });
});
