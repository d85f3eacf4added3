import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { PlatformStatus, Preferences } from '../core/types';
import { makePlatform, makePreferences, makeSnapshot, type FakeShell } from '../test/fakeBridge';
import { NOW, setUpMainWindowTests, startMainApp } from '../test/mainWindow';
import { SettingsView, type SettingsViewProps } from './SettingsView';

setUpMainWindowTests();

// The main window on its settings view; every save answers a snapshot holding what was sent.
async function openSettings(
  preferences: Preferences = makePreferences(),
  platform: PlatformStatus = makePlatform(),
  prepare: (shell: FakeShell) => void = () => undefined,
) {
  const answerSaves = (fake: FakeShell) => {
    fake.respond('save_preferences', (args) => {
      fake.snapshot = { ...fake.snapshot, preferences: args.preferences as Preferences };
      return fake.snapshot;
    });
    prepare(fake);
  };
  const { shell: fake, user } = await startMainApp({ snapshot: makeSnapshot({ preferences }), platform }, answerSaves);
  await user.click(screen.getByRole('button', { name: /Paramètres/ }));
  await act(async () => {});
  return { shell: fake, user };
}

function renderView(overrides: Partial<SettingsViewProps> = {}) {
  const props: SettingsViewProps = {
    preferences: makePreferences(),
    platform: makePlatform(),
    now: NOW,
    busy: false,
    onSave: vi.fn(async () => true),
    onApply: vi.fn(async () => true),
    onAutostart: vi.fn(),
    onNotifications: vi.fn(),
    notificationResult: '',
    onPrivacy: vi.fn(),
    onQuit: vi.fn(),
    ...overrides,
  };
  const view = render(<SettingsView {...props} />);
  return { props, ...view, rerender: (next: Partial<SettingsViewProps>) => view.rerender(<SettingsView {...props} {...next} />) };
}

const saveButton = () => screen.getByRole('button', { name: 'Enregistrer les paramètres' });
const saveStatus = () => document.getElementById('settings-save-status');
const tab = (name: string) => screen.getByRole('tab', { name });
const PANELS: Record<string, string> = {
  Affichage: 'display',
  Rappels: 'reminders',
  Notifications: 'notifications',
  Démarrage: 'startup',
  Confidentialité: 'data',
};
// By id: a hidden panel has no accessible name to be found by.
const panel = (name: string) => document.getElementById(`settings-${PANELS[name]}-panel`) as HTMLElement;
const announcement = () => document.querySelector('.sr-only[role="status"]')?.textContent ?? null;
const saves = (fake: FakeShell) => fake.callsOf('save_preferences').map((args) => args.preferences as Preferences);
const checkbox = (name: string) => screen.getByRole('checkbox', { name });

describe('SettingsView layout', () => {
  it('shows five tabs, the display tab first, and an inert save button', async () => {
    await openSettings();
    const strip = screen.getByRole('tablist', { name: 'Catégories de paramètres' });
    expect(within(strip).getAllByRole('tab').map((t) => t.textContent)).toEqual([
      'Affichage',
      'Rappels',
      'Notifications',
      'Démarrage',
      'Confidentialité',
    ]);
    expect(tab('Affichage')).toHaveAttribute('aria-selected', 'true');
    expect(panel('Affichage')).toBeVisible();
    expect(panel('Rappels')).not.toBeVisible();
    expect(saveButton()).toHaveAttribute('aria-disabled', 'true');
    expect(saveButton()).not.toHaveClass('primary');
    expect(saveButton()).toHaveAttribute('aria-describedby', 'settings-save-status');
    expect(saveStatus()).toHaveTextContent('Rien à enregistrer.');
    expect(saveStatus()).toHaveAttribute('role', 'status');
    expect(screen.queryByRole('button', { name: 'Quitter Vantoli' })).not.toBeInTheDocument();
  });

  it('draws the display tab from the saved values', async () => {
    await openSettings(makePreferences({ theme: 'dark', fontScale: 1.25, dyslexiaFont: true }));
    expect(panel('Affichage')).toHaveTextContent(
      'Ces réglages sont pris en compte après « Enregistrer les paramètres ».',
    );
    const theme = screen.getByRole('combobox', { name: 'Thème' });
    expect(theme).toHaveValue('dark');
    expect([...(theme as HTMLSelectElement).options].map((o) => [o.value, o.text])).toEqual([
      ['system', 'Suivre le système'],
      ['light', 'Clair'],
      ['dark', 'Sombre'],
      ['calm', 'Très calme (sans notifications)'],
    ]);
    const slider = screen.getByRole('slider', { name: 'Taille du texte : 125 %' });
    expect(slider).toHaveAttribute('min', '1');
    expect(slider).toHaveAttribute('max', '1.5');
    expect(slider).toHaveAttribute('step', '0.05');
    expect(slider).toHaveAccessibleDescription(/^Avec un grand texte, la barre de gauche s'élargit/);
    expect(checkbox('Police à lettres espacées')).toBeChecked();
  });

  it('draws the reminder fields with their bounds and their help', async () => {
    const { user } = await openSettings(makePreferences({ reminderMinutes: [25, 10, 5, 30] }));
    await user.click(tab('Rappels'));
    const names = ['Premier rappel', 'Deuxième rappel', 'Troisième rappel', 'Rappels suivants'];
    const fields = names.map((name) => screen.getByRole('spinbutton', { name: `${name} (minutes)` }));
    expect(fields.map((field) => (field as HTMLInputElement).value)).toEqual(['25', '10', '5', '30']);
    for (const field of fields) {
      expect(field).toBeRequired();
      expect(field).toHaveAttribute('min', '1');
      expect(field).toHaveAttribute('max', '240');
    }
    expect(fields[0]).toHaveAccessibleDescription('Après 25 minutes sans interaction avec la tâche dans Vantoli.');
    expect(screen.getByRole('group', { name: 'Délais entre les rappels, en minutes' })).toBeInTheDocument();
    expect(screen.getByRole('spinbutton', { name: 'Maximum par jour' })).toHaveAttribute('max', '100');
    expect(screen.getByRole('spinbutton', { name: 'Rappel avant une échéance (minutes)' })).toHaveAttribute(
      'max',
      '10080',
    );
    const quiet = screen.getByRole('group', { name: /^Horaires de silence \(heure locale\)/ });
    expect(quiet).toHaveAccessibleDescription(/^Aucun nouveau rappel ni notification pendant cette plage/);
    expect(within(quiet).getByRole('spinbutton', { name: 'De (heure)' })).toHaveValue(22);
    expect(within(quiet).getByRole('spinbutton', { name: 'À (heure)' })).toHaveValue(8);
  });
});

describe('SettingsView draft and saving', () => {
  it('a theme set to calm and back leaves nothing to save', async () => {
    const { shell, user } = await openSettings();
    const theme = screen.getByRole('combobox', { name: 'Thème' });
    await user.selectOptions(theme, 'calm');
    expect(screen.getByText(/^Très calme coupe le son/)).toBeInTheDocument();
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Affichage.');
    expect(saveStatus()).toHaveClass('unsaved');
    expect(saveButton()).toHaveClass('primary');
    expect(saveButton()).not.toHaveAttribute('aria-disabled');
    // The look follows the saved values only.
    expect(document.documentElement).toHaveAttribute('data-theme', 'system');
    await user.selectOptions(theme, 'system');
    expect(saveStatus()).toHaveTextContent('Rien à enregistrer.');
    expect(saveStatus()).not.toHaveClass('unsaved');
    await user.click(saveButton());
    expect(saves(shell)).toEqual([]);
  });

  it('saves both groups together and says so', async () => {
    const { shell, user } = await openSettings();
    await user.click(checkbox('Police à lettres espacées'));
    fireEvent.change(screen.getByRole('slider'), { target: { value: '1.35' } });
    await user.click(tab('Rappels'));
    await user.click(checkbox('Mode calme : sans son ni fenêtre'));
    const second = screen.getByRole('spinbutton', { name: 'Deuxième rappel (minutes)' });
    await user.clear(second);
    await user.type(second, '15');
    expect(screen.getByRole('spinbutton', { name: 'Deuxième rappel (minutes)' })).toHaveAccessibleDescription(
      '15 minutes après le premier rappel sans réponse.',
    );
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Affichage, Rappels.');
    await user.click(saveButton());
    expect(saves(shell)).toEqual([
      makePreferences({ dyslexiaFont: true, fontScale: 1.35, calmMode: true, reminderMinutes: [20, 15, 10, 30] }),
    ]);
    expect(saveStatus()).toHaveTextContent('Paramètres enregistrés.');
    expect(announcement()).toBe('Paramètres enregistrés.');
    expect(saveButton()).toHaveAttribute('aria-disabled', 'true');
    // The page takes the saved look once the answered snapshot is installed.
    await waitFor(() => expect(document.documentElement).toHaveAttribute('data-dyslexia', 'true'));
  });

  it('shows an emptied field as 0 and accepts 0 where it is allowed', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Rappels'));
    const lead = screen.getByRole('spinbutton', { name: 'Rappel avant une échéance (minutes)' });
    await user.clear(lead);
    expect(lead).toHaveValue(0);
    await user.click(saveButton());
    expect(saves(shell).map((p) => p.deadlineLeadMinutes)).toEqual([0]);
  });

  it.each([
    ['a delay of 0', 'Premier rappel (minutes)', '0'],
    ['a delay of 241', 'Troisième rappel (minutes)', '241'],
    ['a limit of 101', 'Maximum par jour', '101'],
    ['a quiet start of 24', 'De (heure)', '24'],
    ['a half delay', 'Rappels suivants (minutes)', '2.5'],
  ])('%s stops the save and brings the reminders tab forward', async (_name, field, value) => {
    const { shell, user } = await openSettings();
    await user.click(tab('Rappels'));
    fireEvent.change(screen.getByRole('spinbutton', { name: field }), { target: { value } });
    await user.click(tab('Affichage'));
    await user.click(saveButton());
    expect(tab('Rappels')).toHaveAttribute('aria-selected', 'true');
    expect(panel('Rappels')).toBeVisible();
    expect(saves(shell)).toEqual([]);
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Rappels.');
  });

  it('keeps a hyperfocus started meanwhile when the draft is saved', async () => {
    const { shell, user } = await openSettings();
    await user.selectOptions(screen.getByRole('combobox', { name: 'Thème' }), 'light');
    const until = NOW + 40 * 60_000;
    shell.snapshot = makeSnapshot({ preferences: makePreferences({ hyperfocusUntil: until }) });
    act(() => shell.emit('vantoli:changed'));
    await act(async () => {});
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Affichage.');
    await user.click(saveButton());
    expect(saves(shell)).toEqual([makePreferences({ theme: 'light', hyperfocusUntil: until })]);
  });

  it('keeps the draft after a failed save and shows the core’s message', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Rappels'));
    await user.clear(screen.getByRole('spinbutton', { name: 'Maximum par jour' }));
    await user.type(screen.getByRole('spinbutton', { name: 'Maximum par jour' }), '40');
    shell.fail('save_preferences', 'Vérifiez les réglages.');
    await user.click(saveButton());
    expect(document.querySelector('.error-banner')).toHaveTextContent('Vérifiez les réglages.');
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Rappels.');
    expect(screen.getByRole('spinbutton', { name: 'Maximum par jour' })).toHaveValue(40);
  });

  it('says the save is running and ignores presses meanwhile', async () => {
    const { shell, user } = await openSettings();
    await user.click(checkbox('Police à lettres espacées'));
    const gate = shell.hold('save_preferences');
    await user.click(saveButton());
    expect(saveStatus()).toHaveTextContent('Enregistrement en cours…');
    expect(saveButton()).toHaveAttribute('aria-disabled', 'true');
    expect(saveButton()).not.toHaveClass('primary');
    await user.click(saveButton());
    await act(async () => gate.resolve());
    expect(saves(shell)).toHaveLength(1);
    expect(saveStatus()).toHaveTextContent('Paramètres enregistrés.');
  });

  it('keeps the draft and the chosen tab while another view shows', async () => {
    const { user } = await openSettings();
    await user.click(tab('Rappels'));
    await user.click(checkbox('Activer les rappels'));
    await user.click(screen.getByRole('button', { name: /Maintenant/ }));
    await user.click(screen.getByRole('button', { name: /Paramètres/ }));
    expect(tab('Rappels')).toHaveAttribute('aria-selected', 'true');
    expect(checkbox('Activer les rappels')).not.toBeChecked();
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Rappels.');
  });

  it('submits from a field, but an inert state sends nothing even then', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Rappels'));
    const limit = screen.getByRole('spinbutton', { name: 'Maximum par jour' });
    // Nothing dirty: the web view's submission from the field sends nothing.
    limit.focus();
    fireEvent.click(saveButton(), { detail: 0 });
    await act(async () => {});
    expect(saves(shell)).toEqual([]);
    fireEvent.change(limit, { target: { value: '30' } });
    limit.focus();
    fireEvent.click(saveButton(), { detail: 0 });
    await act(async () => {});
    expect(saves(shell).map((p) => p.dailyLimit)).toEqual([30]);
  });
  it('while an action runs, Enter in a field is still checked but a press is not', async () => {
    const user = userEvent.setup();
    const { props, rerender } = renderView();
    await user.click(tab('Rappels'));
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Premier rappel (minutes)' }), { target: { value: '0' } });
    rerender({ busy: true });
    await user.click(tab('Affichage'));
    fireEvent.click(saveButton(), { detail: 1 });
    expect(tab('Affichage')).toHaveAttribute('aria-selected', 'true');
    screen.getByRole('combobox', { name: 'Thème' }).focus();
    fireEvent.click(saveButton(), { detail: 0 });
    expect(tab('Rappels')).toHaveAttribute('aria-selected', 'true');
    expect(props.onSave).not.toHaveBeenCalled();
  });
});

describe('SettingsView immediate options', () => {
  it('applies one option alone while a display change waits', async () => {
    const { shell, user } = await openSettings(makePreferences({ keepReminderBanner: true }));
    await user.selectOptions(screen.getByRole('combobox', { name: 'Thème' }), 'dark');
    await user.click(tab('Notifications'));
    await user.click(checkbox('Garder la notification Windows affichée jusqu\'à ma réponse'));
    expect(saves(shell)).toEqual([makePreferences({ keepReminderBanner: false })]);
    expect(checkbox('Garder la notification Windows affichée jusqu\'à ma réponse')).not.toBeChecked();
    expect(panel('Notifications')).toHaveTextContent('Option appliquée.');
    expect(announcement()).toBe('Option appliquée.');
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Affichage.');
    await user.click(saveButton());
    expect(saves(shell)[1]).toEqual(makePreferences({ theme: 'dark', keepReminderBanner: false }));
  });

  it('clears the applied message when another notification box changes', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Notifications'));
    await user.click(checkbox('Autoriser une fenêtre discrète au troisième rappel'));
    expect(saves(shell)).toEqual([makePreferences({ optionalWindow: true })]);
    expect(panel('Notifications')).toHaveTextContent('Option appliquée.');
    await user.click(checkbox('Masquer les titres dans les notifications système'));
    expect(panel('Notifications')).not.toHaveTextContent('Option appliquée.');
    expect(saves(shell)[1]).toEqual(makePreferences({ optionalWindow: true, privacyMode: true }));
    expect(announcement()).toBe('Les titres sont masqués dans les notifications système.');
  });

  it('shows no applied message when the option fails', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Notifications'));
    shell.fail('save_preferences', 'La base locale est indisponible.');
    await user.click(checkbox('Autoriser une fenêtre discrète au troisième rappel'));
    expect(panel('Notifications')).not.toHaveTextContent('Option appliquée.');
    expect(checkbox('Autoriser une fenêtre discrète au troisième rappel')).not.toBeChecked();
    expect(document.querySelector('.error-banner')).toHaveTextContent('La base locale est indisponible.');
  });

  it('a refused permission saves nothing and says so in the tab and the live region', async () => {
    const { shell, user } = await openSettings();
    shell.respond('request_notifications', () => 'denied');
    await user.click(tab('Notifications'));
    await user.click(checkbox('Notifications système (facultatives)'));
    const refused = 'Les notifications système sont refusées. Les rappels restent accessibles dans Vantoli.';
    expect(saves(shell)).toEqual([]);
    expect(within(panel('Notifications')).getByText(refused).closest('[role="status"]')).not.toBeNull();
    expect(announcement()).toBe(refused);
    expect(checkbox('Notifications système (facultatives)')).not.toBeChecked();
  });

  it('switches the notifications on and off', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Notifications'));
    await user.click(checkbox('Notifications système (facultatives)'));
    expect(saves(shell)).toEqual([makePreferences({ notificationsEnabled: true })]);
    expect(checkbox('Notifications système (facultatives)')).toBeChecked();
    expect(panel('Notifications')).toHaveTextContent(
      'Notifications système activées dans Vantoli. Leur affichage dépend des autorisations du système.',
    );
    await user.click(checkbox('Notifications système (facultatives)'));
    expect(shell.callsOf('request_notifications')).toHaveLength(1);
    expect(saves(shell)[1].notificationsEnabled).toBe(false);
    expect(announcement()).toBe('Notifications système désactivées.');
  });

  it('leaves the boxes inert while an action runs', async () => {
    const { shell, user } = await openSettings();
    await user.click(tab('Notifications'));
    const gate = shell.hold('save_preferences');
    await user.click(checkbox('Autoriser une fenêtre discrète au troisième rappel'));
    for (const name of [
      'Notifications système (facultatives)',
      'Masquer les titres dans les notifications système',
      'Garder la notification Windows affichée jusqu\'à ma réponse',
    ]) {
      expect(checkbox(name)).toHaveAttribute('aria-disabled', 'true');
      await user.click(checkbox(name));
    }
    await act(async () => gate.resolve());
    expect(saves(shell)).toHaveLength(1);
    expect(shell.callsOf('request_notifications')).toEqual([]);
  });

  it('switches start at login and shows the state answered', async () => {
    const { shell, user } = await openSettings();
    shell.respond('set_autostart', (args) => makePlatform({ autostartEnabled: args.enabled as boolean }));
    await user.click(tab('Démarrage'));
    await user.click(checkbox('Lancer Vantoli à l\'ouverture de session'));
    expect(shell.callsOf('set_autostart')).toEqual([{ enabled: true }]);
    expect(checkbox('Lancer Vantoli à l\'ouverture de session')).toBeChecked();
    expect(announcement()).toBe('Démarrage automatique activé.');
  });

  it('keeps the platform state when start at login cannot be changed', async () => {
    const { shell, user } = await openSettings();
    shell.fail('set_autostart', 'Le démarrage automatique n’a pas pu être modifié. Réessaie depuis les paramètres.');
    await user.click(tab('Démarrage'));
    await user.click(checkbox('Lancer Vantoli à l\'ouverture de session'));
    expect(checkbox('Lancer Vantoli à l\'ouverture de session')).not.toBeChecked();
    expect(document.querySelector('.error-banner')).toHaveTextContent(
      'Le démarrage automatique n’a pas pu être modifié.',
    );
  });
});

describe('SettingsView notifications tab', () => {
  const reasonLine = () =>
    [...panel('Notifications').querySelectorAll('p')].find((p) => p.textContent?.startsWith('Aucune notification'));

  it('lists why nothing is sent during quiet hours in calm mode', () => {
    renderView({
      preferences: makePreferences({ quietStart: 22, quietEnd: 8, calmMode: true }),
      now: new Date(2026, 11, 14, 23, 0).getTime(),
    });
    expect(reasonLine()?.textContent).toBe(
      "Aucune notification n'est envoyée pour l'instant : les horaires de silence sont en cours, jusqu'à 8\u00a0h (onglet Rappels) ; le mode calme est activé (onglet Rappels).",
    );
    expect(panel('Notifications').querySelector('p.muted')?.textContent).toBe(
      "Ces réglages s'appliquent tout de suite. Le mode calme (onglet Rappels) et le thème Très calme (onglet Affichage) coupent toutes les notifications. Pendant les horaires de silence (de 22\u00a0h à 8\u00a0h, onglet Rappels), il n'y a ni rappel ni notification.",
    );
  });

  it('names only the disabled reminders when they are off, and nothing when all is clear', () => {
    const { rerender } = renderView({
      preferences: makePreferences({ remindersEnabled: false, calmMode: true, quietStart: 9, quietEnd: 9 }),
    });
    expect(reasonLine()?.textContent).toBe(
      "Aucune notification n'est envoyée pour l'instant : les rappels sont désactivés (onglet Rappels).",
    );
    expect(panel('Notifications')).toHaveTextContent('Les horaires de silence sont désactivés (onglet Rappels).');
    rerender({ preferences: makePreferences() });
    expect(reasonLine()).toBeUndefined();
  });

  it('shows the saved values, not the draft, outside the draft tabs', async () => {
    const user = userEvent.setup();
    renderView({ preferences: makePreferences({ quietStart: 22, quietEnd: 8 }) });
    await user.click(tab('Rappels'));
    fireEvent.change(screen.getByRole('spinbutton', { name: 'De (heure)' }), { target: { value: '8' } });
    expect(panel('Notifications').textContent).toContain('de 22\u00a0h à 8\u00a0h, onglet Rappels');
  });

  it('shows the platform’s notification state', () => {
    renderView({ platform: makePlatform({ notifications: 'Les notifications natives sont configurées pour Vantoli.' }) });
    const facts = panel('Notifications').querySelector('dl.capabilities');
    expect(facts).toHaveTextContent('État des notifications système');
    expect(facts).toHaveTextContent('Les notifications natives sont configurées pour Vantoli.');
  });
});

describe('SettingsView before the platform status is known', () => {
  it('leaves start at login inert and names the usual folders', async () => {
    const onAutostart = vi.fn();
    const user = userEvent.setup();
    renderView({ platform: null, onAutostart });
    await user.click(tab('Démarrage'));
    const box = checkbox('Lancer Vantoli à l\'ouverture de session');
    expect(box).not.toBeChecked();
    expect(box).toHaveAttribute('aria-disabled', 'true');
    await user.click(box);
    expect(onAutostart).not.toHaveBeenCalled();
    expect(panel('Démarrage')).toHaveTextContent(
      "Cette case est inactive tant que Vantoli n'a pas pu lire l'état du démarrage de ta session.",
    );
    expect(panel('Notifications')).toHaveTextContent('État indisponible. Les rappels restent accessibles dans Vantoli.');
    const notice = panel('Confidentialité').querySelector('.privacy-notice');
    expect(notice).toHaveTextContent(
      "La base vantoli.sqlite3 est dans le dossier de données de ton compte système. Son emplacement n'est pas disponible pour le moment : rouvre les paramètres pour l'afficher. Il se trouve en général dans AppData\\Roaming\\org.vantoli.Vantoli sous Windows, Library/Application Support/org.vantoli.Vantoli sous macOS et .local/share/org.vantoli.Vantoli sous Linux. Quitte Vantoli avant toute copie ou suppression ;",
    );
    expect(screen.queryByRole('button', { name: 'Quitter Vantoli' })).not.toBeInTheDocument();
  });

  it('takes an empty notification text for an unknown state', () => {
    renderView({ platform: makePlatform({ notifications: '' }) });
    expect(panel('Notifications')).toHaveTextContent('État indisponible. Les rappels restent accessibles dans Vantoli.');
  });
});

describe('SettingsView startup and data tabs', () => {
  it('with a tray explains how to quit from its icon', () => {
    renderView({ platform: makePlatform({ trayAvailable: true, shortcutAvailable: true }) });
    const facts = panel('Démarrage').querySelector('dl.capabilities');
    expect(facts?.textContent).toContain('Zone de notificationDisponible');
    expect(facts?.textContent).toContain('puis «\u00a0Quitter Vantoli\u00a0». Au clavier sous Windows');
    expect(facts?.textContent).toContain('Raccourci globalCtrl / ⌘ + Maj + Espace, même hors de Vantoli');
  });

  it('without a tray shows the quit row under every tab and no quitting instructions', async () => {
    const { user } = await openSettings(makePreferences(), makePlatform({ trayAvailable: false, shortcutAvailable: false }));
    for (const name of ['Affichage', 'Rappels', 'Notifications', 'Démarrage', 'Confidentialité']) {
      await user.click(tab(name));
      expect(screen.getByRole('button', { name: 'Quitter Vantoli' })).toBeVisible();
    }
    const facts = panel('Démarrage').querySelector('dl.capabilities');
    expect(facts?.textContent).toContain('Zone de notificationUtilise la fenêtre principale');
    expect(facts?.textContent).not.toContain('Clic droit');
    expect(facts?.textContent).toContain('Indisponible ici. Utilise Ctrl / ⌘ + N dans Vantoli');
    expect(screen.getByRole('button', { name: 'Quitter Vantoli' })).toHaveAccessibleDescription(
      "Ferme complètement Vantoli et arrête les rappels jusqu'à la prochaine ouverture.",
    );
    await user.click(screen.getByRole('button', { name: 'Quitter Vantoli' }));
    const dialog = screen.getByRole('dialog', { name: 'Quitter Vantoli ?' });
    expect(dialog).toHaveAccessibleDescription(
      'Tes tâches sont enregistrées. Les rappels s’arrêtent jusqu’à la prochaine ouverture.',
    );
    expect(within(dialog).getByRole('button', { name: 'Annuler' })).toBeInTheDocument();
  });

  it('ignores the quit button while an action runs', async () => {
    const onQuit = vi.fn();
    const user = userEvent.setup();
    renderView({ busy: true, onQuit, platform: makePlatform({ trayAvailable: false }) });
    const quit = screen.getByRole('button', { name: 'Quitter Vantoli' });
    expect(quit).toHaveAttribute('aria-disabled', 'true');
    await user.click(quit);
    expect(onQuit).not.toHaveBeenCalled();
  });

  it('names the real data folder in a closed notice', () => {
    renderView({ platform: makePlatform({ dataDir: '/home/léa/.local/share/org.vantoli.Vantoli' }) });
    const data = panel('Confidentialité');
    expect(data).toHaveTextContent('Rien à régler ici : ce que Vantoli garde et comment le récupérer.');
    const details = data.querySelector('details');
    expect(details).not.toHaveAttribute('open');
    expect(within(data).getByText('Lire la notice de confidentialité et les options de récupération').tagName).toBe(
      'SUMMARY',
    );
    expect(within(data).getAllByRole('heading', { level: 3, hidden: true }).map((h) => h.textContent)).toEqual([
      'Données locales',
      'Conservation',
      'Notifications et confidentialité',
      'Récupérer ou effacer les données',
    ]);
    const where = [...data.querySelectorAll('.privacy-notice p')].find((p) => p.textContent?.startsWith('La base vantoli'));
    expect(where?.textContent).toBe(
      "La base vantoli.sqlite3 est dans le dossier de données de ton compte système (son chemin contient ton nom de compte) : /home/léa/.local/share/org.vantoli.Vantoli. Quitte Vantoli avant toute copie ou suppression ; conserve aussi les fichiers -wal et -shm s'ils existent. En cas de problème, sauvegarde ce dossier avant de tenter une récupération. Ne supprime pas la base pour contourner une erreur.",
    );
    expect(where?.querySelector('code')).toHaveTextContent('/home/léa/.local/share/org.vantoli.Vantoli');
    expect(data).toHaveTextContent(
      "(rien sur tes tâches) : sous Windows, AppData\\Local\\org.vantoli.Vantoli.",
    );
  });
});

describe('SettingsView and later saved values', () => {
  it('computes what is pending against the new saved values', () => {
    const first = makePreferences({ theme: 'system' });
    const { rerender } = renderView({ preferences: first });
    fireEvent.change(screen.getByRole('combobox', { name: 'Thème' }), { target: { value: 'dark' } });
    expect(saveStatus()).toHaveTextContent('Modifications non enregistrées : Affichage.');
    rerender({ preferences: makePreferences({ theme: 'dark' }) });
    expect(saveStatus()).toHaveTextContent('Rien à enregistrer.');
    expect(screen.getByRole('combobox', { name: 'Thème' })).toHaveValue('dark');
  });
});
