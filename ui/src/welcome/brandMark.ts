// The brand announcement is shown once; local storage remembers that it was seen.
export const BRAND_SEEN_KEY = 'vantoli-seen-brand-0.1.6';
// Mark of the previous announcement, only ever removed.
export const OLD_THEMES_SEEN_KEY = 'vantoli-seen-themes-0.1.5';

// Unreadable storage counts as seen: an announcement that could never be dismissed for good
// would come back at every start.
export function readBrandSeen(): boolean {
  try {
    return window.localStorage.getItem(BRAND_SEEN_KEY) === '1';
  } catch {
    return true;
  }
}

export function storeBrandSeen(): void {
  try {
    window.localStorage.removeItem(OLD_THEMES_SEEN_KEY);
    window.localStorage.setItem(BRAND_SEEN_KEY, '1');
  } catch {
    // Hidden for this page's life all the same; it shows again at the next start.
  }
}
