import { describe, expect, it } from 'vitest';
import { formatCompletedAt, formatDue, hourLabel, inQuietHours, isoWeek, statusLabels } from './format';

// Local wall-clock time in the tests' zone (Europe/Paris).
const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms).getTime();

describe('statusLabels', () => {
  it('names every status in French', () => {
    expect(statusLabels).toEqual({
      todo: 'À faire',
      in_progress: 'En cours',
      paused: 'En pause',
      done: 'Terminée',
    });
  });
});

describe('formatDue', () => {
  it('writes the long French date with a two-digit time', () => {
    const text = formatDue(at(2026, 12, 1, 9, 5));
    expect(text).toMatch(/^1 décembre 2026/);
    expect(text).toMatch(/09:05$/);
  });

  it('uses the local time zone', () => {
    // 23:30 UTC on 31 December is already the next year in Paris.
    expect(formatDue(Date.UTC(2026, 11, 31, 23, 30))).toMatch(/^1 janvier 2027.*00:30$/);
  });
});

describe('formatCompletedAt', () => {
  it('joins the numeric date and time with no-break spaces around à', () => {
    expect(formatCompletedAt(at(2026, 3, 7, 8, 4, 9))).toBe(
      'Terminée le 07/03/2026\u00a0à\u00a008:04:09.',
    );
  });
});

describe('inQuietHours', () => {
  const quiet = (quietStart: number, quietEnd: number) => ({ quietStart, quietEnd });
  it.each([
    [22, 8, at(2026, 6, 1, 22, 0), true],
    [22, 8, at(2026, 6, 1, 7, 59), true],
    [22, 8, at(2026, 6, 1, 8, 0), false],
    [22, 8, at(2026, 6, 1, 21, 59), false],
    [0, 6, at(2026, 6, 1, 0, 0), true],
    [9, 17, at(2026, 6, 1, 16, 59), true],
    [9, 17, at(2026, 6, 1, 17, 0), false],
    [9, 17, at(2026, 6, 1, 8, 59), false],
    [9, 9, at(2026, 6, 1, 9, 30), false],
    [9, 9, at(2026, 6, 1, 3, 0), false],
  ])('quiet %i–%i at %i → %s', (start, end, time, expected) => {
    expect(inQuietHours(time, quiet(start, end))).toBe(expected);
  });
});

describe('hourLabel', () => {
  it.each([
    [0, 'minuit'],
    [8, '8\u00a0h'],
    [22, '22\u00a0h'],
  ])('%i → %s', (hour, text) => {
    expect(hourLabel(hour)).toBe(text);
  });
});

describe('isoWeek', () => {
  it.each([
    [at(2027, 1, 1, 12), 53, 2026],
    [at(2025, 12, 29, 0, 30), 1, 2026],
    [at(2026, 12, 14, 23, 59), 51, 2026],
    [at(2026, 1, 1), 1, 2026],
    [at(2024, 12, 30), 1, 2025],
  ])('%i → week %i of %i', (time, week, year) => {
    expect(isoWeek(time)).toEqual({ week, year });
  });
});
