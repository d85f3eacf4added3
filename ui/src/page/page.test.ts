import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makePreferences } from '../test/fakeBridge';
import { applyPagePreferences, applyStoredTheme, layoutFor, watchLayout } from './page';

const root = () => document.documentElement;

describe('layoutFor', () => {
  it.each([
    [1000, 24, 'compact'],
    [1200, 24, 'wide'],
    [600, 16, 'compact'],
    [599, 16, 'stacked'],
    [799.9, 16, 'compact'],
    [800, 16, 'wide'],
    [700, 0, 'compact'],
    [500, Number.NaN, 'stacked'],
    [900, 32, 'stacked'],
  ])('width %d, font %d → %s', (width, font, expected) => {
    expect(layoutFor(width, font)).toBe(expected);
  });
});

describe('applyStoredTheme', () => {
  it('puts a stored theme on the root element', () => {
    localStorage.setItem('vantoli-theme', 'dark');
    applyStoredTheme();
    expect(root().getAttribute('data-theme')).toBe('dark');
  });

  it.each([
    ['no stored theme', () => undefined],
    ['an empty stored theme', () => localStorage.setItem('vantoli-theme', '')],
    [
      'a failing storage',
      () =>
        vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
          throw new DOMException('denied', 'SecurityError');
        }),
    ],
  ])('leaves the theme unset with %s', (_name, arrange) => {
    arrange();
    expect(() => applyStoredTheme()).not.toThrow();
    expect(root().hasAttribute('data-theme')).toBe(false);
  });
});

describe('applyPagePreferences', () => {
  it('writes theme, dyslexia flag and font scale, and stores the theme when asked', () => {
    applyPagePreferences(makePreferences({ theme: 'calm', dyslexiaFont: true, fontScale: 1.25 }), true);
    expect(root().getAttribute('data-theme')).toBe('calm');
    expect(root().getAttribute('data-dyslexia')).toBe('true');
    expect(root().style.getPropertyValue('--font-scale')).toBe('1.25');
    expect(localStorage.getItem('vantoli-theme')).toBe('calm');
  });

  it('writes a whole font scale without a fraction and leaves storage alone when not asked', () => {
    applyPagePreferences(makePreferences({ theme: 'light', fontScale: 1 }), false);
    expect(root().getAttribute('data-dyslexia')).toBe('false');
    expect(root().style.getPropertyValue('--font-scale')).toBe('1');
    expect(localStorage.getItem('vantoli-theme')).toBeNull();
  });

  it('ignores a storage failure', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => applyPagePreferences(makePreferences({ theme: 'dark' }), true)).not.toThrow();
    expect(root().getAttribute('data-theme')).toBe('dark');
  });
});

describe('watchLayout', () => {
  let fontSize = '16px';
  let stop = () => undefined as void;
  const events = vi.fn();
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  beforeEach(() => {
    fontSize = '16px';
    events.mockClear();
    const real = window.getComputedStyle.bind(window);
    vi.spyOn(window, 'getComputedStyle').mockImplementation((element) => {
      const style = real(element);
      return element === root() ? ({ ...style, fontSize } as CSSStyleDeclaration) : style;
    });
    window.addEventListener('vantoli:layout', events);
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1000 });
  });

  afterEach(() => {
    stop();
    window.removeEventListener('vantoli:layout', events);
  });

  it('sets the layout and fires once at start', () => {
    stop = watchLayout();
    expect(root().getAttribute('data-layout')).toBe('wide');
    expect(events).toHaveBeenCalledTimes(1);
  });

  it('fires on a resize that changes the class, not on one that keeps it', () => {
    stop = watchLayout();
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1100 });
    window.dispatchEvent(new Event('resize'));
    expect(events).toHaveBeenCalledTimes(1);
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 500 });
    window.dispatchEvent(new Event('resize'));
    expect(root().getAttribute('data-layout')).toBe('stacked');
    expect(events).toHaveBeenCalledTimes(2);
  });

  it('fires on a font-scale change that keeps the class', async () => {
    stop = watchLayout();
    fontSize = '18px';
    root().style.setProperty('--font-scale', '1.125');
    await flush();
    expect(root().getAttribute('data-layout')).toBe('wide');
    expect(events).toHaveBeenCalledTimes(2);
  });

  it('reaches the narrower class with a larger root font', async () => {
    stop = watchLayout();
    fontSize = '24px';
    root().style.setProperty('--font-scale', '1.5');
    await flush();
    expect(root().getAttribute('data-layout')).toBe('compact');
  });
});
