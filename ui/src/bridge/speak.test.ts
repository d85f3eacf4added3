import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeBridge';
import { GATHER_MS, speak } from './speak';

const ANNOUNCE = 'plugin:screen-reader|announce';
let shell: FakeShell | undefined;

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
  shell?.uninstall();
  shell = undefined;
});

const said = () => shell!.callsOf(ANNOUNCE).map((args) => args.text);

describe('speak', () => {
  it('sends what is asked together as one text, the headings last and each text once', () => {
    shell = installFakeShell();
    speak('Maintenant', { heading: true });
    speak('Bienvenue. Tu peux ajouter ta première tâche.');
    speak('Maintenant', { heading: true });
    speak('Bienvenue. Tu peux ajouter ta première tâche.');
    expect(said()).toEqual([]);
    vi.advanceTimersByTime(GATHER_MS);
    expect(said()).toEqual(['Bienvenue. Tu peux ajouter ta première tâche. Maintenant']);
  });

  it('says the same text again when asked again later', () => {
    shell = installFakeShell();
    for (let i = 0; i < 2; i += 1) {
      speak('Sous-tâche enregistrée.');
      vi.advanceTimersByTime(GATHER_MS);
    }
    expect(said()).toEqual(['Sous-tâche enregistrée.', 'Sous-tâche enregistrée.']);
  });

  it('says nothing for an empty text, and asks nothing outside the shell', () => {
    shell = installFakeShell();
    speak('  ');
    vi.advanceTimersByTime(GATHER_MS);
    expect(said()).toEqual([]);
    shell.uninstall();
    shell = undefined;
    expect(() => {
      speak('Tâche ajoutée.');
      vi.advanceTimersByTime(GATHER_MS);
    }).not.toThrow();
  });
});
