import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// Read as files: the test runner hands style imports to the page, not their text. The
// feature sheets are inlined in the order styles.css lists them, as the build does.
const here = dirname(fileURLToPath(import.meta.url));
const source = readFileSync(join(here, 'styles.css'), 'utf8').replace(
  /^@import '([^']+)';$/gm,
  (_line, path: string) => readFileSync(join(here, path), 'utf8'),
);
const sheet = source.replace(
  /\/\*[\s\S]*?\*\//g,
  '',
);

interface Block {
  prelude: string;
  body: string;
}

// Top-level blocks of a piece of CSS, with their raw bodies.
function blocks(css: string): Block[] {
  const found: Block[] = [];
  let depth = 0;
  let start = 0;
  let open = 0;
  for (let i = 0; i < css.length; i += 1) {
    if (css[i] === '{') {
      if (depth === 0) open = i;
      depth += 1;
    } else if (css[i] === '}') {
      depth -= 1;
      if (depth === 0) {
        found.push({ prelude: css.slice(start, open).trim(), body: css.slice(open + 1, i) });
        start = i + 1;
      }
    } else if (css[i] === ';' && depth === 0) {
      start = i + 1;
    }
  }
  return found;
}

function declarations(body: string): Record<string, string> {
  const result: Record<string, string> = {};
  for (const part of body.split(';')) {
    const colon = part.indexOf(':');
    if (colon < 0) continue;
    result[part.slice(0, colon).trim()] = part.slice(colon + 1).trim().replace(/\s+/g, ' ');
  }
  return result;
}

// The first rule with that selector, or the first one that sets the property.
function rule(prelude: string, css = sheet, property?: string): Record<string, string> {
  const block = blocks(css)
    .filter((candidate) => candidate.prelude.replace(/\s+/g, ' ') === prelude)
    .map((candidate) => declarations(candidate.body))
    .find((declared) => property === undefined || property in declared);
  if (!block) throw new Error(`no rule ${prelude}`);
  return block;
}

const logo = (name: string) => `url('./assets/vantoli-${name}-logo-sans-slogan.svg')`;

// property: light, dark, calm
const palette: Record<string, [string, string, string]> = {
  '--canvas': ['#f7f6f2', '#191b1d', '#123125'],
  '--surface': ['#fff', '#222527', '#193c2d'],
  '--sidebar': ['#f0f1ec', '#1e2123', '#102b20'],
  '--text': ['#191d1f', '#fafbf8', '#fafbf8'],
  '--muted': ['#56615b', '#c0c7c1', '#c4d4c9'],
  '--border': ['#ccd3c9', '#3c4440', '#365a45'],
  '--control-border': ['#7b8b7e', '#78857c', '#72977d'],
  '--accent': ['#216a38', '#9ed987', '#acdf93'],
  '--accent-hover': ['#18562d', '#b1e49b', '#bfe9aa'],
  '--accent-soft': ['#e4efde', '#253c2b', '#1e4332'],
  '--accent-text': ['#fff', '#152419', '#122719'],
  '--focus': ['#216a38', '#9ed987', '#acdf93'],
  '--error-bg': ['#fde9e7', '#432928', '#482c29'],
  '--error-text': ['#b42318', '#ffa69e', '#ffb0a5'],
  '--shadow': ['0 8px 32px #191d1f08', 'none', 'none'],
  '--brand-logo': [logo('clair'), logo('sombre'), logo('foret')],
  'color-scheme': ['light', 'dark', 'dark'],
};

describe('palettes', () => {
  const systemDark = blocks(sheet).find((block) => block.prelude === '@media (prefers-color-scheme: dark)');
  const themes: Array<[string, Record<string, string>, number]> = [
    ['light on :root', rule(':root'), 0],
    ['dark', rule(":root[data-theme='dark']"), 1],
    ['system or no theme under a dark system', rule(":root[data-theme='system'], :root:not([data-theme])", systemDark?.body), 1],
    ['calm', rule(":root[data-theme='calm']"), 2],
  ];

  it.each(themes)('%s sets every colour of its column', (_name, declared, column) => {
    for (const [property, values] of Object.entries(palette)) {
      expect([property, declared[property]]).toEqual([property, values[column]]);
    }
  });

  it('gives the system dark palette to nothing but system and an absent theme', () => {
    expect(systemDark).toBeDefined();
    expect(blocks(systemDark!.body).map((block) => block.prelude.replace(/\s+/g, ' '))).toEqual([
      ":root[data-theme='system'], :root:not([data-theme])",
    ]);
  });
});

describe('sheet structure', () => {
  it('keeps the reset in the theme and base layers and declares the other two', () => {
    expect(sheet).toMatch(/^\s*@layer theme, base, components, utilities;/);
    const layered = blocks(sheet)
      .filter((block) => block.prelude.startsWith('@layer'))
      .map((block) => block.prelude);
    expect(layered).toEqual(['@layer theme', '@layer base']);
    const base = blocks(sheet).find((block) => block.prelude === '@layer base')!;
    expect(rule('[hidden]', base.body)).toEqual({ display: 'none !important' });
    const theme = blocks(sheet).find((block) => block.prelude === '@layer theme')!;
    expect(rule('*', theme.body)).toEqual({ 'box-sizing': 'border-box', margin: '0', padding: '0' });
  });

  it('names no ::before or ::after, and takes motion away from every element', () => {
    // The page draws no generated content; a rule for these pseudo-elements makes the engine
    // style both of every element, which tripled the cost of styling a long list.
    expect(sheet).not.toMatch(/::?(before|after)\b/);
    const reduced = blocks(sheet).find((block) => block.prelude === '@media (prefers-reduced-motion: reduce)')!;
    expect(rule('*', reduced.body)).toEqual({
      transition: 'none !important',
      animation: 'none !important',
      'scroll-behavior': 'auto !important',
    });
  });

  it('uses no web font, no import, no motion and no picture but the logos', () => {
    expect(sheet).not.toMatch(/@font-face|@import|@keyframes/);
    const motion = sheet.match(/(?<![\w-])(transition|animation)(-[a-z-]+)?\s*:[^;}]*/g) ?? [];
    expect(motion.map((declaration) => declaration.replace(/\s+/g, ' '))).toEqual([
      'transition: none !important',
      'animation: none !important',
    ]);
    const urls = new Set(sheet.match(/url\([^)]*\)/g));
    expect([...urls].sort()).toEqual([logo('clair'), logo('foret'), logo('sombre')]);
  });

  it('weighs every layout condition as nothing, so a layout rule wins by coming later', () => {
    const layoutPreludes = blocks(sheet)
      .map((block) => block.prelude)
      .filter((prelude) => prelude.includes('data-layout'));
    expect(layoutPreludes.length).toBeGreaterThan(10);
    for (const prelude of layoutPreludes) {
      for (const selector of prelude.split(/,(?![^(]*\))/)) {
        expect(selector.trim()).toMatch(/^:where\(:root\[data-layout='(compact|stacked)'\](, :root\[data-layout='stacked'\])?\) /);
      }
    }
    const firstLayout = sheet.indexOf('data-layout');
    expect(sheet.indexOf('@media (max-width: 1150px)')).toBeLessThan(firstLayout);
    expect(sheet.lastIndexOf('data-layout')).toBeLessThan(sheet.indexOf('@media (prefers-reduced-motion: reduce)'));
    expect(sheet.indexOf('@media (forced-colors: active)')).toBeLessThan(sheet.indexOf('.info-wrap'));
  });

  it('sizes the root font from the scale and swaps the font for dyslexia only', () => {
    expect(rule(':root', sheet, 'font-size')['font-size']).toBe('calc(16px * var(--font-scale))');
    expect(rule(":root[data-dyslexia='true']")).toEqual({
      'font-family': "Verdana, 'DejaVu Sans', sans-serif",
      'letter-spacing': '0.06em',
      'word-spacing': '0.08em',
    });
  });
});
