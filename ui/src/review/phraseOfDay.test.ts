import { afterEach, describe, expect, it } from 'vitest';
import { dailyPhrases, phraseOfDay } from './phraseOfDay';

const local = (y: number, m: number, d: number, h = 12, min = 0) => new Date(y, m, d, h, min).getTime();

describe('phraseOfDay', () => {
  afterEach(() => {
    process.env.TZ = 'Europe/Paris';
  });

  it('has 31 sentences written with typographic apostrophes', () => {
    expect(dailyPhrases).toHaveLength(31);
    expect(dailyPhrases.filter((sentence) => sentence.includes("'"))).toEqual([]);
  });

  it.each([
    ['14 December 2026, morning', local(2026, 11, 14, 0, 0), 0],
    ['14 December 2026, evening', local(2026, 11, 14, 23, 59), 0],
    ['15 December 2026', local(2026, 11, 15), 1],
    ['31 December 1969', local(1969, 11, 31), 30],
    ['13 December 2026', local(2026, 11, 13), 30],
    ['14 January 2027', local(2027, 0, 14), 0],
  ])('on %s gives sentence %i', (_name, time, index) => {
    expect(phraseOfDay(time)).toBe(dailyPhrases[index]);
  });

  it('names the sentences of the known days', () => {
    expect(phraseOfDay(local(2026, 11, 14))).toBe('Ton cerveau fonctionne à sa façon, et cette façon est valable.');
    expect(phraseOfDay(local(2026, 11, 15))).toBe('Les autres tâches peuvent attendre pendant que tu en fais une.');
    expect(phraseOfDay(local(1969, 11, 31))).toBe('Tes efforts comptent, pas seulement les résultats.');
  });

  it('turns at local midnight to the next sentence', () => {
    const before = dailyPhrases.indexOf(phraseOfDay(local(2026, 11, 20, 23, 59)));
    const after = dailyPhrases.indexOf(phraseOfDay(local(2026, 11, 21, 0, 0)));
    expect(after).toBe((before + 1) % 31);
  });

  it.each(['America/New_York', 'Asia/Tokyo', 'Pacific/Kiritimati', 'Pacific/Pago_Pago'])(
    'in %s depends on the local date only, not on midnight UTC',
    (zone) => {
      process.env.TZ = zone;
      const utcMidnight = Date.UTC(2026, 11, 14);
      // One minute either side of midnight UTC is the same local date away from UTC.
      expect(phraseOfDay(utcMidnight - 60_000)).toBe(phraseOfDay(utcMidnight + 60_000));
      expect(phraseOfDay(local(2026, 11, 14, 0, 0))).toBe(dailyPhrases[0]);
      expect(phraseOfDay(local(2026, 11, 14, 23, 59))).toBe(dailyPhrases[0]);
    },
  );
});
