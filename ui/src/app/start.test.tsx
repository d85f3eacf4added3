import { act } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { isReminderWindow, LOGO_URLS, startPage } from './start';

describe('isReminderWindow', () => {
  it.each([
    ['?reminder=1', true],
    ['?x=2&reminder=1', true],
    ['?reminder=true', false],
    ['?reminder=01', false],
    ['?reminder=', false],
    ['', false],
  ])('%s → %s', (search, expected) => {
    expect(isReminderWindow(search)).toBe(expected);
  });
});

describe('startPage', () => {
  let container: HTMLElement;
  let root: Root | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    container?.remove();
    window.history.replaceState(null, '', '/');
  });

  const start = (search: string) => {
    window.history.replaceState(null, '', `/index.html${search}`);
    container = document.createElement('div');
    document.body.append(container);
    const sources: string[] = [];
    vi.spyOn(HTMLImageElement.prototype, 'src', 'set').mockImplementation((value: string) => {
      sources.push(value);
    });
    act(() => {
      root = startPage(container);
    });
    return sources;
  };

  it('puts the stored theme and the layout on the page before drawing', () => {
    localStorage.setItem('vantoli-theme', 'calm');
    start('?reminder=1');
    expect(document.documentElement.getAttribute('data-theme')).toBe('calm');
    expect(document.documentElement.getAttribute('data-layout')).not.toBeNull();
  });

  it('the reminder window does not preload the logos', () => {
    const sources = start('?reminder=1');
    expect(sources).toEqual([]);
    expect(container.querySelector('.reminder-window')).not.toBeNull();
  });

  it('the main window preloads light, dark and forest logos in this order', () => {
    const sources = start('?reminder=true');
    expect(sources).toEqual([...LOGO_URLS]);
    expect(LOGO_URLS[0]).toMatch(/vantoli-clair-logo-sans-slogan/);
    expect(LOGO_URLS[1]).toMatch(/vantoli-sombre-logo-sans-slogan/);
    expect(LOGO_URLS[2]).toMatch(/vantoli-foret-logo-sans-slogan/);
    expect(container.querySelector('.reminder-window')).toBeNull();
  });
});
