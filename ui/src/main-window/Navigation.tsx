import { useCallback, useRef, type FocusEvent } from 'react';

export type ViewId = 'now' | 'all' | 'today' | 'upcoming' | 'done' | 'review' | 'settings';

export interface ViewRow {
  id: ViewId;
  label: string;
  symbol: string;
  description: string;
}

export const views: readonly ViewRow[] = [
  { id: 'now', label: 'Maintenant', symbol: '\u25ce', description: 'Un seul point d’attention.' },
  {
    id: 'all',
    label: 'Toutes les tâches',
    symbol: '\u2261',
    description: 'Toutes les tâches que tu peux démarrer ou reprendre, quelle que soit leur date.',
  },
  { id: 'today', label: 'Aujourd’hui', symbol: '\u2600', description: 'Tes tâches du jour et celles sans date.' },
  { id: 'upcoming', label: 'À venir', symbol: '\u25a4', description: 'Les tâches prévues après aujourd’hui.' },
  { id: 'done', label: 'Terminées', symbol: '\u2713', description: 'Ce que tu as terminé, à ton rythme.' },
  { id: 'review', label: 'Bilan du jour', symbol: '\u25f4', description: 'Un aperçu de ta journée, sans jugement.' },
  { id: 'settings', label: 'Paramètres', symbol: '\u2699', description: 'Adapte Vantoli à tes besoins.' },
];

// Brings the selected navigation item to the middle of a row that scrolls sideways. Only the
// stacked layout has such a row; elsewhere it reads no layout, which would force one over
// every card just drawn.
export function centerSelectedNavItem(): void {
  if (document.documentElement.getAttribute('data-layout') !== 'stacked') return;
  const item = document.querySelector<HTMLElement>('.nav-item.selected');
  const parent = item?.parentElement;
  if (!item || !parent || parent.scrollWidth <= parent.clientWidth) return;
  // The pinned first item is drawn at the edge wherever the row stands; its own place is the start.
  if (window.getComputedStyle(item).position === 'sticky') {
    parent.scrollLeft = 0;
    return;
  }
  const offset = item.getBoundingClientRect().left - parent.getBoundingClientRect().left;
  parent.scrollLeft += offset - (parent.clientWidth - item.offsetWidth) / 2;
}

// In the stacked layout the first item sticks to the start of the row and may cover the
// item that just took the focus.
export function keepNavItemClear(event: FocusEvent<HTMLElement>): void {
  const nav = event.currentTarget;
  const focused = event.target as HTMLElement;
  const first = nav.firstElementChild as HTMLElement | null;
  if (!first || focused === first || window.getComputedStyle(first).position !== 'sticky') return;
  window.requestAnimationFrame(() => {
    const overlap = first.getBoundingClientRect().right - focused.getBoundingClientRect().left;
    if (overlap > 0) nav.scrollLeft -= overlap + 8;
  });
}

interface NavigationProps {
  view: ViewId;
  // The number of today's tasks, once the tasks are known.
  todayCount: number | null;
  onShow: (id: ViewId) => void;
}

// What a reader says of the selected view: none speaks aria-current in WebKitGTK, and Orca 43
// reads no description of a button, so it is said in the button's name.
export const CURRENT_VIEW_TEXT = 'vue affichée';

// The count in the button's own name: a name given inside it changes nothing a reader hears,
// while a change of the button's name reaches it.
function itemName(row: ViewRow, selected: boolean, todayCount: number | null): string | undefined {
  const counted = row.id === 'today' && todayCount !== null;
  if (!counted && !selected) return undefined;
  const name = counted ? `${row.label} ${todayCount} tâches` : row.label;
  return selected ? `${name}, ${CURRENT_VIEW_TEXT}` : name;
}

export function Navigation({ view, todayCount, onShow }: NavigationProps) {
  // WebKitGTK tells a reader of no change of a button's name: the item is drawn anew when its
  // name changes, and keeps the focus it had, so that a reader hears the new name.
  const keepFocus = useRef<string | null>(null);
  const renamed = useCallback((node: HTMLButtonElement | null) => {
    if (!node) return;
    if (keepFocus.current === node.dataset.view) {
      keepFocus.current = null;
      node.focus();
    }
    return () => {
      if (document.activeElement === node) keepFocus.current = node.dataset.view ?? null;
    };
  }, []);
  return (
    <nav aria-label="Navigation principale" onFocus={keepNavItemClear}>
      {views.map((row) => (
        <button
          key={itemName(row, row.id === view, todayCount) ?? row.id}
          ref={renamed}
          data-view={row.id}
          type="button"
          className={row.id === view ? 'nav-item selected' : 'nav-item'}
          aria-current={row.id === view ? 'page' : undefined}
          aria-label={itemName(row, row.id === view, todayCount)}
          onClick={() => onShow(row.id)}
        >
          <span className="nav-symbol" aria-hidden="true">
            {row.symbol}
          </span>
          {row.label}
          {row.id === 'today' && todayCount !== null && (
            <>
              {' '}
              <span className="nav-count" aria-hidden="true">
                {todayCount}
              </span>
            </>
          )}
        </button>
      ))}
    </nav>
  );
}
