import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Snapshot } from '../core/types';
import { makePreferences, makeSnapshot, type FakeShell } from '../test/fakeBridge';
import { setUpMainWindowTests, startMainApp } from '../test/mainWindow';
import { BRAND_SEEN_KEY, OLD_THEMES_SEEN_KEY } from './brandMark';

const NBSP = '\u00a0';

setUpMainWindowTests();

const newUser = () => makeSnapshot({ preferences: makePreferences({ onboardingDone: false }) });

async function start(snapshot: Snapshot, hold?: (fake: FakeShell) => void) {
  return startMainApp({ snapshot }, (shell) => {
    // Saving answers the saved preferences, as the core does.
    shell.respond('save_preferences', (args) => makeSnapshot({ preferences: args.preferences as never }));
    hold?.(shell);
  });
}

const welcome = () => screen.getByRole('dialog', { name: 'Bienvenue dans Vantoli' });
const queryWelcome = () => screen.queryByRole('dialog', { name: 'Bienvenue dans Vantoli' });
const panel = () => screen.queryByRole('region', { name: 'Nouveau logo et nouvelles couleurs' });
const announcement = () => document.querySelector('.sr-only[role="status"]')?.textContent ?? null;
const privacyBox = () => within(welcome()).getByRole('checkbox', { name: 'Masquer les titres dans les notifications système' });
const autostartBox = () => within(welcome()).getByRole('checkbox', { name: "Lancer Vantoli à l'ouverture de session" });
const statusLine = () => within(welcome()).getByRole('status');

describe('WelcomeDialog', () => {
  it('greets a new user with its options and starts on the title-masking box', async () => {
    await start(newUser());
    const dialog = welcome();
    expect(
      within(dialog).getByText(
        'Garde une seule tâche en cours et retrouve facilement où tu en étais. Tes données restent sur cet ordinateur.',
      ),
    ).toBeInTheDocument();
    const options = dialog.querySelector('.onboarding-options') as HTMLElement;
    expect(within(options).getByRole('heading', { level: 3, name: 'Tu choisis les rappels' })).toBeInTheDocument();
    expect(
      within(options).getByText(
        "Les notifications système sont facultatives. Tu peux aussi rester en mode calme et consulter les rappels dans Vantoli. Sous Windows, à partir du deuxième rappel, la notification reste affichée jusqu'à ta réponse ; tu peux changer cela dans les paramètres.",
      ),
    ).toBeInTheDocument();
    expect(
      within(options).getByText(
        "Si les titres ne sont pas masqués, ils peuvent être visibles dans les notifications, y compris sur l'écran verrouillé selon le système.",
      ),
    ).toBeInTheDocument();
    expect(privacyBox()).toHaveFocus();
    expect(privacyBox()).not.toBeChecked();
    expect(privacyBox().closest('label')).toHaveClass('check-label');
    expect(statusLine()).toHaveTextContent('Notifications système désactivées. Tu peux continuer sans les activer.');
    expect(within(options).getByText("Désactivé tant que tu ne l'actives pas. Modifiable dans les paramètres.")).toHaveClass(
      'field-help',
    );
    const quitHelp = Array.from(dialog.querySelectorAll(':scope > p.field-help')).map((p) => p.textContent);
    expect(quitHelp).toEqual([
      `Fermer la fenêtre garde les rappels actifs si la zone de notification est disponible. «${NBSP}Quitter Vantoli${NBSP}» les arrête : clic droit sur l'icône de Vantoli près de l'horloge, ou en bas des paramètres quand cette icône n'existe pas.`,
    ]);
    const begin = within(dialog.querySelector('.dialog-actions') as HTMLElement).getByRole('button', { name: 'Commencer' });
    expect(begin).toHaveClass('primary');
    // The new-task way in stays off until onboarding ends.
    expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toBeDisabled();
    expect(panel()).toBeNull();
  });

  it('says notifications are on when the preference is set', async () => {
    await start(makeSnapshot({ preferences: makePreferences({ onboardingDone: false, notificationsEnabled: true }) }));
    expect(statusLine()).toHaveTextContent('Notifications activées dans Vantoli.');
  });

  it('ends onboarding with “Commencer”, marks the brand as seen and never shows the announcement', async () => {
    window.localStorage.setItem(OLD_THEMES_SEEN_KEY, '1');
    const { user, shell, view } = await start(newUser());
    await user.click(within(welcome()).getByRole('button', { name: 'Commencer' }));
    expect(shell.callsOf('save_preferences')).toEqual([
      { preferences: { ...newUser().preferences, onboardingDone: true } },
    ]);
    await waitFor(() => expect(queryWelcome()).not.toBeInTheDocument());
    expect(announcement()).toBe('Bienvenue. Tu peux ajouter ta première tâche.');
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
    expect(window.localStorage.getItem(OLD_THEMES_SEEN_KEY)).toBeNull();
    expect(panel()).toBeNull();
    expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toBeEnabled();

    // Next start of the page: onboarded and marked, so nothing is shown.
    view.unmount();
    shell.uninstall();
    await start(makeSnapshot());
    expect(panel()).toBeNull();
    expect(queryWelcome()).not.toBeInTheDocument();
  });

  it.each([
    ['the close button', async (user: ReturnType<typeof userEvent.setup>) => {
      await user.click(within(welcome()).getByRole('button', { name: 'Fermer cette boîte' }));
    }],
    ['Escape', async () => {
      fireEvent.keyDown(welcome(), { key: 'Escape' });
    }],
  ])('ends onboarding silently through %s', async (_way, close) => {
    const { user, shell } = await start(newUser());
    await close(user);
    expect(shell.callsOf('save_preferences')[0].preferences).toMatchObject({ onboardingDone: true });
    await waitFor(() => expect(queryWelcome()).not.toBeInTheDocument());
    expect(announcement()).toBe('');
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
    expect(panel()).toBeNull();
  });

  it('stays open with the message when the save fails; the brand mark is already set', async () => {
    const { user, shell } = await start(newUser());
    shell.fail('save_preferences', 'La base locale est indisponible.');
    await user.click(within(welcome()).getByRole('button', { name: 'Commencer' }));
    await waitFor(() => expect(within(welcome()).getByRole('alert')).toHaveTextContent('La base locale est indisponible.'));
    expect(within(welcome()).getByRole('alert')).toHaveClass('inline-error');
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
    expect(within(welcome()).getByRole('button', { name: 'Commencer' })).toBeEnabled();
  });

  it('on Escape during an action marks the brand as seen, saves nothing and stays', async () => {
    const { user, shell } = await start(newUser());
    const gate = shell.hold('save_preferences');
    await user.click(privacyBox());
    expect(shell.callsOf('save_preferences')).toHaveLength(1);
    expect(within(welcome()).getByRole('button', { name: 'Commencer' })).toBeDisabled();
    expect(privacyBox()).toBeDisabled();
    fireEvent.keyDown(welcome(), { key: 'Escape' });
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
    expect(shell.callsOf('save_preferences')).toHaveLength(1);
    await act(async () => gate.resolve());
    expect(welcome()).toBeInTheDocument();
    expect(shell.callsOf('save_preferences')[0].preferences).toMatchObject({ privacyMode: true, onboardingDone: false });
    await waitFor(() => expect(privacyBox()).toBeChecked());
    expect(announcement()).toBe('Les titres sont masqués dans les notifications système.');
  });

  it('asks for notifications and saves them only when not refused', async () => {
    const { user, shell } = await start(newUser());
    shell.respond('request_notifications', () => 'denied');
    await user.click(within(welcome()).getByRole('button', { name: 'Autoriser les notifications' }));
    await waitFor(() =>
      expect(statusLine()).toHaveTextContent(
        'Les notifications système sont refusées. Les rappels restent accessibles dans Vantoli.',
      ),
    );
    expect(shell.callsOf('save_preferences')).toHaveLength(0);

    shell.respond('request_notifications', () => 'granted');
    await user.click(within(welcome()).getByRole('button', { name: 'Autoriser les notifications' }));
    await waitFor(() =>
      expect(statusLine()).toHaveTextContent(
        'Notifications système activées dans Vantoli. Leur affichage dépend des autorisations du système.',
      ),
    );
    expect(shell.callsOf('save_preferences')[0].preferences).toMatchObject({
      notificationsEnabled: true,
      onboardingDone: false,
    });
    expect(welcome()).toBeInTheDocument();
  });

  it('repeats a failed permission request inside the dialog', async () => {
    const { user, shell } = await start(newUser());
    shell.fail('request_notifications', 'Les notifications ne sont pas disponibles.');
    await user.click(within(welcome()).getByRole('button', { name: 'Autoriser les notifications' }));
    await waitFor(() =>
      expect(within(welcome()).getByRole('alert')).toHaveTextContent('Les notifications ne sont pas disponibles.'),
    );
  });

  it('keeps start at login unticked and off until the platform status is known', async () => {
    let answer: (() => void) | null = null;
    const { user, shell } = await start(newUser(), (fake) => {
      const gate = fake.hold('platform_status');
      answer = () => gate.resolve();
    });
    expect(autostartBox()).not.toBeChecked();
    expect(autostartBox()).toBeDisabled();
    shell.platform = { ...shell.platform, autostartEnabled: false };
    await act(async () => answer?.());
    expect(autostartBox()).toBeEnabled();
    shell.respond('set_autostart', (args) => ({ ...shell.platform, autostartEnabled: args.enabled as boolean }));
    await user.click(autostartBox());
    expect(shell.callsOf('set_autostart')).toEqual([{ enabled: true }]);
    await waitFor(() => expect(autostartBox()).toBeChecked());
    expect(announcement()).toBe('Démarrage automatique activé.');
  });
});

describe('AnnouncementPanel', () => {
  const text =
    'Nouveau logo et nouvelles couleurs : Clair reste crème et Sombre devient anthracite, avec des boutons verts. Très calme devient vert forêt (il coupe toujours le son, les notifications et la fenêtre de rappel).';

  it('shows at every start to an onboarded user until one of its buttons is used', async () => {
    const first = await start(makeSnapshot());
    expect(panel()).toHaveClass('native-answer');
    expect(within(panel()!).getByText(text)).toBeInTheDocument();
    expect(within(panel()!).getByRole('button', { name: 'Compris' })).toHaveClass('text-button');
    first.view.unmount();
    first.shell.uninstall();

    const { user } = await start(makeSnapshot());
    expect(panel()).not.toBeNull();
    await user.click(within(panel()!).getByRole('button', { name: 'Compris' }));
    expect(panel()).toBeNull();
    expect(screen.getByRole('heading', { level: 1 })).toHaveFocus();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Maintenant');
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
  });

  it('opens the settings with “Choisir un thème”', async () => {
    window.localStorage.setItem(OLD_THEMES_SEEN_KEY, '1');
    const { user } = await start(makeSnapshot());
    await user.click(within(panel()!).getByRole('button', { name: 'Choisir un thème' }));
    expect(panel()).toBeNull();
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Paramètres');
    expect(screen.getByRole('heading', { level: 1 })).toHaveFocus();
    expect(window.localStorage.getItem(BRAND_SEEN_KEY)).toBe('1');
    expect(window.localStorage.getItem(OLD_THEMES_SEEN_KEY)).toBeNull();
  });

  it('sits after the native-answer line and before the error banner', async () => {
    const { shell } = await start(makeSnapshot());
    act(() => shell.emit('vantoli:native-answer', 'Rappel décalé de 20 minutes.'));
    act(() => shell.emit('vantoli:service-error', 'Le service des rappels s’est arrêté.'));
    const line = document.querySelector('p.native-answer')!;
    const banner = document.querySelector('.error-banner')!;
    expect(line.compareDocumentPosition(panel()!) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(panel()!.compareDocumentPosition(banner) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it('never shows when local storage cannot be read', async () => {
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('refusé', 'SecurityError');
    });
    await start(makeSnapshot());
    expect(panel()).toBeNull();
  });

  it('hides for this page when the mark cannot be written, and comes back at the next start', async () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('plein', 'QuotaExceededError');
    });
    const first = await start(makeSnapshot());
    await first.user.click(within(panel()!).getByRole('button', { name: 'Compris' }));
    expect(panel()).toBeNull();
    first.view.unmount();
    first.shell.uninstall();
    setItem.mockRestore();

    await start(makeSnapshot());
    expect(panel()).not.toBeNull();
  });
});
