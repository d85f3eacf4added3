import type { Preferences, TaskStatus } from '../core/types';

export const statusLabels: Record<TaskStatus, string> = {
  todo: 'À faire',
  in_progress: 'En cours',
  paused: 'En pause',
  done: 'Terminée',
};

const NBSP = '\u00a0';

const dueFormat = new Intl.DateTimeFormat('fr-FR', {
  day: 'numeric',
  month: 'long',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

const completedDateFormat = new Intl.DateTimeFormat('fr-FR', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
});

const completedTimeFormat = new Intl.DateTimeFormat('fr-FR', {
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
});

export function formatDue(time: number): string {
  return dueFormat.format(time);
}

export function formatCompletedAt(time: number): string {
  const date = completedDateFormat.format(time);
  const clock = completedTimeFormat.format(time);
  return `Terminée le ${date}${NBSP}à${NBSP}${clock}.`;
}

// Same rule as the reminder engine: only the local hour counts, equal bounds mean off.
export function inQuietHours(
  time: number,
  preferences: Pick<Preferences, 'quietStart' | 'quietEnd'>,
): boolean {
  const { quietStart, quietEnd } = preferences;
  if (quietStart === quietEnd) return false;
  const hour = new Date(time).getHours();
  if (quietStart < quietEnd) return quietStart <= hour && hour < quietEnd;
  return hour >= quietStart || hour < quietEnd;
}

export function hourLabel(hour: number): string {
  return hour === 0 ? 'minuit' : `${hour}${NBSP}h`;
}

// ISO 8601 week and week-year of the local calendar date of the time.
export function isoWeek(time: number): { week: number; year: number } {
  const local = new Date(time);
  const weekday = (local.getDay() + 6) % 7;
  const thursday = new Date(
    Date.UTC(local.getFullYear(), local.getMonth(), local.getDate() - weekday + 3),
  );
  const year = thursday.getUTCFullYear();
  const week = Math.floor((thursday.getTime() - Date.UTC(year, 0, 1)) / 86_400_000 / 7) + 1;
  return { week, year };
}
