import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { MainApp } from '../main-window/MainApp';
import { ReminderWindow } from '../reminder/ReminderWindow';
import { applyStoredTheme, watchLayout } from './page';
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

export function startPage(container: HTMLElement | null = document.getElementById('root')): void {
  const root = document.documentElement;
  applyStoredTheme(root);
  watchLayout(root);
  const reminder = isReminderWindow(window.location.search);
  if (!reminder) preloadLogos();
  if (!container) return;
  createRoot(container).render(<StrictMode>{reminder ? <ReminderWindow /> : <MainApp />}</StrictMode>);
}
