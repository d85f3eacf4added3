import { hourLabel, inQuietHours } from '../components/format';
import type { Preferences } from '../core/types';

export type SettingsTabId = 'display' | 'reminders' | 'notifications' | 'startup' | 'data';

export const settingsTabs: ReadonlyArray<{ id: SettingsTabId; label: string }> = [
  { id: 'display', label: 'Affichage' },
  { id: 'reminders', label: 'Rappels' },
  { id: 'notifications', label: 'Notifications' },
  { id: 'startup', label: 'Démarrage' },
  { id: 'data', label: 'Confidentialité' },
];

// The preferences edited as a draft and saved together, by the name shown when pending.
export const dirtyGroups: ReadonlyArray<{ name: string; keys: ReadonlyArray<keyof Preferences> }> = [
  { name: 'Affichage', keys: ['theme', 'fontScale', 'dyslexiaFont'] },
  {
    name: 'Rappels',
    keys: ['remindersEnabled', 'calmMode', 'reminderMinutes', 'dailyLimit', 'deadlineLeadMinutes', 'quietStart', 'quietEnd'],
  },
];

export const stageLabels = ['Premier rappel', 'Deuxième rappel', 'Troisième rappel', 'Rappels suivants'] as const;

// Changed at once by their own controls (or by the focus view): a save never sends the
// draft's copy of them.
const IMMEDIATE_KEYS = [
  'notificationsEnabled',
  'privacyMode',
  'hyperfocusUntil',
  'keepReminderBanner',
  'optionalWindow',
] as const satisfies ReadonlyArray<keyof Preferences>;

export const APPLIED_TEXT = 'Option appliquée.';
export const SAVED_TEXT = 'Paramètres enregistrés.';

// Compared by JSON text, so a list of delays differs when any element does.
export function pendingGroups(draft: Preferences | null, saved: Preferences): string[] {
  if (!draft) return [];
  return dirtyGroups
    .filter((group) => group.keys.some((key) => JSON.stringify(draft[key]) !== JSON.stringify(saved[key])))
    .map((group) => group.name);
}

export function recordToSave(draft: Preferences, saved: Preferences): Preferences {
  const record = { ...draft };
  for (const key of IMMEDIATE_KEYS) (record as Record<string, unknown>)[key] = saved[key];
  return record;
}

export function saveStatusText(busy: boolean, pending: readonly string[], savedFlag: boolean): string {
  if (pending.length > 0) {
    return busy ? 'Enregistrement en cours…' : `Modifications non enregistrées : ${pending.join(', ')}.`;
  }
  return savedFlag ? SAVED_TEXT : 'Rien à enregistrer.';
}

export function quietHoursSentence(preferences: Preferences): string {
  const { quietStart, quietEnd } = preferences;
  if (quietStart === quietEnd) return 'Les horaires de silence sont désactivés (onglet Rappels).';
  return `Pendant les horaires de silence (de ${hourLabel(quietStart)} à ${hourLabel(quietEnd)}, onglet Rappels), il n'y a ni rappel ni notification.`;
}

// Why no notification would leave right now; empty when one could.
export function silenceReasons(preferences: Preferences, now: number): string[] {
  if (!preferences.remindersEnabled) return ['les rappels sont désactivés (onglet Rappels)'];
  const reasons: string[] = [];
  if (inQuietHours(now, preferences)) {
    reasons.push(`les horaires de silence sont en cours, jusqu'à ${hourLabel(preferences.quietEnd)} (onglet Rappels)`);
  }
  if (preferences.calmMode) reasons.push('le mode calme est activé (onglet Rappels)');
  if (preferences.theme === 'calm') reasons.push('le thème Très calme est choisi (onglet Affichage)');
  if (preferences.hyperfocusUntil !== null && preferences.hyperfocusUntil > now) {
    reasons.push("l'hyperfocus est en cours (écran Maintenant)");
  }
  return reasons;
}

export function stageHelp(index: number, minutes: number): string {
  switch (index) {
    case 0:
      return `Après ${minutes} minutes sans interaction avec la tâche dans Vantoli.`;
    case 1:
      return `${minutes} minutes après le premier rappel sans réponse.`;
    case 2:
      return `${minutes} minutes après le deuxième rappel sans réponse. Si « Autoriser une fenêtre discrète au troisième rappel » est cochée (onglet Notifications), une petite fenêtre peut remplacer la notification.`;
    default:
      return `Puis toutes les ${minutes} minutes jusqu'à une réponse, dans la limite du maximum par jour et des horaires de silence.`;
  }
}

export function fontScaleLabel(fontScale: number): string {
  return `Taille du texte : ${Math.round(fontScale * 100)} %`;
}
