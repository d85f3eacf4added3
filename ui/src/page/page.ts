import type { Preferences } from '../core/types';

// Local-storage key of the last theme, read by both windows before the first drawing.
export const THEME_STORAGE_KEY = 'vantoli-theme';

// Name of the window event fired whenever the layout class or the root font size changes.
export const LAYOUT_EVENT = 'vantoli:layout';

export type Layout = 'stacked' | 'compact' | 'wide';

export function layoutFor(width: number, rootFontPx: number): Layout {
  const divisor = Number.isFinite(rootFontPx) && rootFontPx !== 0 ? rootFontPx / 16 : 1;
  const effective = width / divisor;
  if (effective < 600) return 'stacked';
  if (effective < 800) return 'compact';
  return 'wide';
}

// The page's local storage, whose failures are never shown: what is kept there only saves the
// next start some work.
export function readStorage(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Lost: the next start does without it.
  }
}

// Focuses a control and brings it into view. WebKitGTK's focus() does not scroll to a control
// already holding the focus or one just drawn or moved in the same task (a card moved by an
// edit, a far card drawn in full), so the page brings it there itself.
export function focusInView(control: HTMLElement): void {
  control.focus();
  control.scrollIntoView?.({ block: 'nearest' });
}

export function applyStoredTheme(root: HTMLElement = document.documentElement): void {
  const theme = readStorage(THEME_STORAGE_KEY);
  if (theme) root.setAttribute('data-theme', theme);
}

export function applyPagePreferences(
  preferences: Preferences,
  storeTheme: boolean,
  root: HTMLElement = document.documentElement,
): void {
  root.setAttribute('data-theme', preferences.theme);
  if (storeTheme) writeStorage(THEME_STORAGE_KEY, preferences.theme);
  root.setAttribute('data-dyslexia', preferences.dyslexiaFont ? 'true' : 'false');
  // String() of a number is its shortest round-tripping decimal: 1, 1.25.
  root.style.setProperty('--font-scale', String(preferences.fontScale));
}

// Keeps data-layout in step with the window width and the root font size for the life of
// the page; returns a stop function, used by tests only.
export function watchLayout(root: HTMLElement = document.documentElement): () => void {
  let lastFont = Number.NaN;
  const evaluate = () => {
    const font = Number.parseFloat(window.getComputedStyle(root).fontSize);
    const layout = layoutFor(window.innerWidth, font);
    if (root.getAttribute('data-layout') === layout && Object.is(font, lastFont)) return;
    lastFont = font;
    root.setAttribute('data-layout', layout);
    window.dispatchEvent(new Event(LAYOUT_EVENT));
  };
  evaluate();
  window.addEventListener('resize', evaluate);
  const observer = new MutationObserver(evaluate);
  observer.observe(root, { attributes: true, attributeFilter: ['style'] });
  return () => {
    window.removeEventListener('resize', evaluate);
    observer.disconnect();
  };
}
