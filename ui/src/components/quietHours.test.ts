import { describe, expect, it } from 'vitest';
import table from '../../../tests/rules/quiet_hours_cases.json?raw';
import { inQuietHours } from './format';

// The reminder engine's tests read the same table: both sides keep one rule.
const cases: { start: number; end: number; at: string; quiet: boolean }[] = JSON.parse(table);

describe('inQuietHours, as the reminder engine', () => {
  it('has cases', () => {
    expect(cases.length).toBeGreaterThan(0);
  });
  it.each(cases)('quiet $start–$end at $at → $quiet', ({ start, end, at, quiet }) => {
    const [hour, minute] = at.split(':').map(Number);
    const time = new Date(2026, 2, 7, hour, minute).getTime();
    expect(inQuietHours(time, { quietStart: start, quietEnd: end })).toBe(quiet);
  });
});
