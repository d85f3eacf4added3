import { describe, expect, it } from 'vitest';
import { makePreferences } from '../test/fakeBridge';
import {
  fontScaleLabel,
  pendingGroups,
  quietHoursSentence,
  recordToSave,
  saveStatusText,
  silenceReasons,
  stageHelp,
} from './settingsModel';

// Local wall-clock time in the tests' zone (Europe/Paris).
const at = (h: number, min = 0) => new Date(2026, 11, 14, h, min).getTime();

describe('pendingGroups', () => {
  const saved = makePreferences();

  it.each([
    ['no draft', null, []],
    ['a copy of the saved values', makePreferences(), []],
    ['a theme set back to the saved one', makePreferences({ theme: 'system' }), []],
    ['a theme', makePreferences({ theme: 'calm' }), ['Affichage']],
    ['one delay of four', makePreferences({ reminderMinutes: [20, 10, 11, 30] }), ['Rappels']],
    ['both groups, in their order', makePreferences({ quietEnd: 7, fontScale: 1.2 }), ['Affichage', 'Rappels']],
    // Keys saved at once are no group's.
    ['an immediate option', makePreferences({ privacyMode: true, hyperfocusUntil: 5 }), []],
  ])('%s', (_name, draft, groups) => {
    expect(pendingGroups(draft, saved)).toEqual(groups);
  });
});

describe('recordToSave', () => {
  it('takes the five immediate keys from the saved values and the rest from the draft', () => {
    const draft = makePreferences({
      theme: 'dark',
      dailyLimit: 30,
      notificationsEnabled: false,
      privacyMode: false,
      hyperfocusUntil: null,
      keepReminderBanner: false,
      optionalWindow: false,
    });
    const saved = makePreferences({
      notificationsEnabled: true,
      privacyMode: true,
      hyperfocusUntil: 1_800_000_000_000,
      keepReminderBanner: true,
      optionalWindow: true,
      onboardingDone: true,
    });
    expect(recordToSave(draft, saved)).toEqual({
      ...draft,
      notificationsEnabled: true,
      privacyMode: true,
      hyperfocusUntil: 1_800_000_000_000,
      keepReminderBanner: true,
      optionalWindow: true,
    });
  });
});

describe('saveStatusText', () => {
  it.each([
    [true, ['Affichage'], false, 'Enregistrement en cours…'],
    [false, ['Affichage', 'Rappels'], true, 'Modifications non enregistrées : Affichage, Rappels.'],
    [false, [], true, 'Paramètres enregistrés.'],
    [true, [], true, 'Paramètres enregistrés.'],
    [false, [], false, 'Rien à enregistrer.'],
  ])('busy %s, pending %j, saved %s', (busy, pending, saved, text) => {
    expect(saveStatusText(busy, pending, saved)).toBe(text);
  });
});

describe('silenceReasons', () => {
  it.each([
    ['nothing holds', makePreferences({ quietStart: 22, quietEnd: 8 }), at(10), []],
    [
      'quiet hours and calm mode',
      makePreferences({ quietStart: 22, quietEnd: 8, calmMode: true }),
      at(23),
      [
        'les horaires de silence sont en cours, jusqu\'à 8\u00a0h (onglet Rappels)',
        'le mode calme est activé (onglet Rappels)',
      ],
    ],
    [
      'the calm theme and a running hyperfocus',
      makePreferences({ theme: 'calm', hyperfocusUntil: at(11) }),
      at(10),
      ['le thème Très calme est choisi (onglet Affichage)', "l'hyperfocus est en cours (écran Maintenant)"],
    ],
    ['a hyperfocus that has ended', makePreferences({ hyperfocusUntil: at(10) }), at(10), []],
    [
      'reminders off, whatever else holds',
      makePreferences({ remindersEnabled: false, calmMode: true, theme: 'calm', hyperfocusUntil: at(11) }),
      at(23),
      ['les rappels sont désactivés (onglet Rappels)'],
    ],
  ])('%s', (_name, preferences, now, reasons) => {
    expect(silenceReasons(preferences, now)).toEqual(reasons);
  });
});

describe('texts', () => {
  it('describes the quiet hours, or their absence', () => {
    expect(quietHoursSentence(makePreferences({ quietStart: 22, quietEnd: 0 }))).toBe(
      "Pendant les horaires de silence (de 22\u00a0h à minuit, onglet Rappels), il n'y a ni rappel ni notification.",
    );
    expect(quietHoursSentence(makePreferences({ quietStart: 9, quietEnd: 9 }))).toBe(
      'Les horaires de silence sont désactivés (onglet Rappels).',
    );
  });

  it('explains each delay with its value', () => {
    expect(stageHelp(0, 25)).toBe('Après 25 minutes sans interaction avec la tâche dans Vantoli.');
    expect(stageHelp(1, 10)).toBe('10 minutes après le premier rappel sans réponse.');
    expect(stageHelp(2, 5)).toMatch(/^5 minutes après le deuxième rappel sans réponse\. Si « Autoriser/);
    expect(stageHelp(3, 30)).toBe(
      "Puis toutes les 30 minutes jusqu'à une réponse, dans la limite du maximum par jour et des horaires de silence.",
    );
  });

  it.each([
    [1, 'Taille du texte : 100 %'],
    [1.15, 'Taille du texte : 115 %'],
    [1.5, 'Taille du texte : 150 %'],
  ])('labels the text scale %d', (scale, text) => {
    expect(fontScaleLabel(scale)).toBe(text);
  });
});
