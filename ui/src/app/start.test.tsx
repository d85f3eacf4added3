import { describe, expect, it } from 'vitest';
import { isReminderWindow } from './start';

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
