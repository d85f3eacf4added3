import type { ReactNode } from 'react';
import { isoWeek } from '../components/format';

export function weekBadgeText(now: number): string {
  const { week, year } = isoWeek(now);
  const calendarYear = new Date(now).getFullYear();
  return year === calendarYear ? `Semaine ${week}` : `Semaine ${week} de ${year}`;
}

const weekdayFormat = new Intl.DateTimeFormat('fr-FR', { weekday: 'long' });
const dayFormat = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });

export function weekdayText(now: number): string {
  const name = weekdayFormat.format(now);
  return name.charAt(0).toUpperCase() + name.slice(1);
}

export function dayText(now: number): string {
  const text = dayFormat.format(now);
  return text.startsWith('1 ') ? `1er ${text.slice(2)}` : text;
}

function PlusIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path d="M8 2.5v11M2.5 8h11" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

interface TopBarProps {
  now: number;
  // The reminders' indicator, drawn before the add button.
  indicator: ReactNode;
  addPrimary: boolean;
  addDisabled: boolean;
  onAdd: () => void;
}

export function TopBar({ now, indicator, addPrimary, addDisabled, onAdd }: TopBarProps) {
  return (
    <header className="topbar">
      {/* A flex row of plain spans is dropped from WebKitGTK's accessibility tree; a paragraph
          keeps the week and the date readable. */}
      <span className="topbar-date" role="paragraph">
        <span className="week-badge">{weekBadgeText(now)}</span>{' '}
        <span className="topbar-day">
          <span className="topbar-weekday">{weekdayText(now)}</span> {dayText(now)}
        </span>
      </span>
      <div className="button-row">
        {indicator}
        <button
          type="button"
          className={addPrimary ? 'primary add-button' : 'add-button'}
          disabled={addDisabled}
          onClick={onAdd}
        >
          <PlusIcon />
          Nouvelle tâche <kbd>Ctrl / ⌘ N</kbd>
        </button>
      </div>
    </header>
  );
}
