import { StrictMode, useLayoutEffect, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { MainApp } from '../main-window/MainApp';
import { ReminderWindow } from '../reminder/ReminderWindow';
import { narrowFontStacks } from '../page/fontStacks';
import { applyStoredTheme, watchLayout } from '../page/page';
import { markStart } from '../page/startMarks';
import logoClair from '../assets/vantoli-clair-logo-sans-slogan.svg';
import logoSombre from '../assets/vantoli-sombre-logo-sans-slogan.svg';
import logoForet from '../assets/vantoli-foret-logo-sans-slogan.svg';

// Light, dark, forest: the order in which the main window preloads them.
export const LOGO_URLS = [logoClair, logoSombre, logoForet] as const;

export function isReminderWindow(search: string): boolean {
  return new URLSearchParams(search).get('reminder') === '1';
}

export function preloadLogos(): HTMLImageElement[] {
  return LOGO_URLS.map((url) => {
    const image = new Image();
    image.src = url;
    return image;
  });
}

function FirstCommitMark({ children }: { children: ReactNode }) {
  useLayoutEffect(() => markStart('first-commit'), []);
  return children;
}

export function startPage(container: HTMLElement | null = document.getElementById('root')): Root | null {
  const html = document.documentElement;
  applyStoredTheme(html);
  const reminder = isReminderWindow(window.location.search);
  // Before anything is laid out: the first layout then looks up only the families this
  // machine has. The reminder window writes nothing to local storage.
  narrowFontStacks(document, undefined, undefined, !reminder);
  markStart('fonts-narrowed');
  watchLayout(html);
  if (!reminder) preloadLogos();
  if (!container) return null;
  const root = createRoot(container);
  markStart('render');
  // Rendered at once, with its effects: the first snapshot is asked before the browser draws
  // the loading state rather than after.
  flushSync(() =>
    root.render(
      <StrictMode>
        <FirstCommitMark>{reminder ? <ReminderWindow /> : <MainApp />}</FirstCommitMark>
      </StrictMode>,
    ),
  );
  return root;
}
