import { StrictMode } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Notice, Snapshot } from '../core/types';
import { makePreferences, makeSnapshot, makeSubtask, makeTask } from '../test/fakeBridge';
import { NOW, installShell, setUpMainWindowTests, startMainApp } from '../test/mainWindow';
import { MainApp } from './MainApp';
import { dayText, weekBadgeText, weekdayText } from './TopBar';
import { CLOCK_MS } from './useMainEvents';
import { hyperfocusAnnouncement } from './usePreferenceActions';

setUpMainWindowTests();

async function start(snapshot: Snapshot = makeSnapshot(), options: { inShell?: boolean } = {}) {
  const { shell, user } = await startMainApp({ snapshot, inShell: options.inShell });
  return { shell, user };
}

const heading = () => screen.getByRole('heading', { level: 1 });
const announcement = () => document.querySelector('.sr-only[role="status"]')?.textContent ?? null;
const errorBanner = () => document.querySelector('.error-banner');
const dialogNamed = (name: string) => screen.getByRole('dialog', { name });

function notice(id: string, taskId: string, emittedAt: number, message = `Rappel ${id}`): Notice {
  return { id, taskId, taskTitle: 't', kind: 'stage', emittedAt, message };
}

describe('top bar texts', () => {
  it.each([
    [new Date(2026, 11, 14, 10).getTime(), 'Semaine 51', 'Lundi', '14 décembre 2026'],
    [new Date(2026, 11, 1, 10).getTime(), 'Semaine 49', 'Mardi', '1er décembre 2026'],
    [new Date(2027, 0, 1, 10).getTime(), 'Semaine 53 de 2026', 'Vendredi', '1er janvier 2027'],
    [new Date(2025, 11, 29, 10).getTime(), 'Semaine 1 de 2026', 'Lundi', '29 décembre 2025'],
    [new Date(2026, 11, 11, 10).getTime(), 'Semaine 50', 'Vendredi', '11 décembre 2026'],
  ])('at %d', (time, badge, weekday, day) => {
    expect(weekBadgeText(time)).toBe(badge);
    expect(weekdayText(time)).toBe(weekday);
    expect(dayText(time)).toBe(day);
  });

  it('chooses the hyperfocus announcement by duration, quiet hours and reminders', () => {
    const on = makePreferences({ quietEnd: 7 });
    expect(hyperfocusAnnouncement(40, on, true)).toBe('Hyperfocus activé.');
    expect(hyperfocusAnnouncement(0, on, true)).toBe(
      'Hyperfocus terminé. Horaires de silence : les rappels reprennent à 7\u00a0h.',
    );
    expect(hyperfocusAnnouncement(0, on, false)).toBe('Hyperfocus terminé. Les rappels reprennent.');
    expect(hyperfocusAnnouncement(0, makePreferences({ remindersEnabled: false }), false)).toBe(
      'Hyperfocus terminé. Les rappels restent désactivés dans les paramètres.',
    );
  });
});

describe('MainApp layout and navigation', () => {
  it('draws the sidebar, the top bar and the first view without moving the focus', async () => {
    await start(makeSnapshot({ tasks: [makeTask({ title: 'Une' })] }));
    expect(screen.getByRole('link', { name: 'Aller au contenu' })).toHaveAttribute('href', '#main-content');
    expect(screen.getByRole('img', { name: 'Vantoli' })).toBeInTheDocument();
    expect(document.querySelector('.sidebar-caption')?.textContent).toBe('Une chose à\u00a0la\u00a0fois, à ton rythme.');
    const nav = screen.getByRole('navigation', { name: 'Navigation principale' });
    expect(within(nav).getAllByRole('button').map((b) => b.textContent)).toEqual([
      '◎Maintenant',
      '≡Toutes les tâches',
      '☀Aujourd’hui 1',
      '▤À venir',
      '✓Terminées',
      '◴Bilan du jour',
      '⚙Paramètres',
    ]);
    // The count and the selected view are in the buttons' own names, what a reader hears.
    expect(within(nav).getByRole('button', { name: 'Aujourd’hui 1 tâches' })).toHaveTextContent('1');
    expect(within(nav).getByRole('button', { name: 'Maintenant, vue affichée' })).toHaveAttribute('aria-current', 'page');
    expect(document.querySelector('.topbar-date')?.textContent).toBe('Semaine 51 Lundi 14 décembre 2026');
    expect(heading()).toHaveTextContent('Maintenant');
    expect(screen.getByText('Un seul point d’attention.')).toBeInTheDocument();
    expect(heading()).not.toHaveFocus();
    expect(document.querySelector('.workspace-footer')?.textContent).toMatch(/^Phrase du jour : /);
  });

  it('counts zero tasks for today as “0 tâches”', async () => {
    await start();
    expect(screen.getByRole('button', { name: 'Aujourd’hui 0 tâches' })).toHaveTextContent('0');
  });

  it('moves to a view, marks it current and focuses its heading', async () => {
    const { user } = await start();
    await user.click(screen.getByRole('button', { name: /À venir/ }));
    expect(heading()).toHaveTextContent('À venir');
    expect(heading()).toHaveFocus();
    expect(screen.getByRole('button', { name: 'À venir, vue affichée' })).toHaveAttribute('aria-current', 'page');
    expect(screen.getByRole('region', { name: 'À venir' })).toHaveTextContent('Aucune tâche à venir.');
    expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toHaveClass('primary', 'add-button');
  });

  it('lays the page out without the list shown before drawing the next list, and only between lists', async () => {
    const { user } = await start(makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Un' })] }));
    const listsAtLayout: number[] = [];
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(() => {
      listsAtLayout.push(document.querySelectorAll('.task-list').length);
      return 0;
    });
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    expect(listsAtLayout).toEqual([]);
    await user.click(screen.getByRole('button', { name: /Aujourd/ }));
    expect(listsAtLayout).toEqual([0]);
    expect(heading()).toHaveTextContent('Aujourd’hui');
    expect(heading()).toHaveFocus();
    expect(screen.getByRole('region', { name: 'Aujourd’hui' })).toHaveTextContent('Un');
    await user.click(screen.getByRole('button', { name: /Paramètres/ }));
    expect(listsAtLayout).toEqual([0]);
  });

  it('keeps the settings view in the page while another view shows', async () => {
    const { user } = await start();
    const container = document.querySelector('.settings-container');
    expect(container).toHaveAttribute('hidden');
    await user.click(screen.getByRole('button', { name: /Paramètres/ }));
    expect(document.querySelector('.settings-container')).not.toHaveAttribute('hidden');
  });

  it('fetches the platform status again each time the settings are shown', async () => {
    const { user, shell } = await start();
    expect(shell.callsOf('platform_status')).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: /Paramètres/ }));
    await user.click(screen.getByRole('button', { name: /Maintenant/ }));
    await user.click(screen.getByRole('button', { name: /Paramètres/ }));
    expect(shell.callsOf('platform_status')).toHaveLength(3);
  });
});

describe('loading and failures', () => {
  it('shows the core’s message and the failure screen inside the shell, and retries', async () => {
    const shell = installShell();
    shell.fail('get_snapshot', 'La base locale est indisponible.');
    const user = userEvent.setup();
    render(<MainApp />);
    expect(screen.getByText('Ouverture de tes tâches…')).toBeInTheDocument();
    expect(await screen.findByText('Tes données n’ont pas pu être ouvertes')).toBeInTheDocument();
    expect(errorBanner()).toHaveTextContent("L'action n'a pas abouti.");
    expect(errorBanner()).toHaveTextContent('La base locale est indisponible.');
    shell.respond('get_snapshot', () => makeSnapshot());
    await user.click(screen.getByRole('button', { name: 'Réessayer' }));
    await waitFor(() => expect(screen.queryByText('Tes données n’ont pas pu être ouvertes')).not.toBeInTheDocument());
    expect(errorBanner()).toBeNull();
  });

  it('tells a developer to open the desktop application outside the shell', async () => {
    render(<MainApp />);
    expect(await screen.findByText("Ouvre l'application de bureau")).toBeInTheDocument();
    expect(screen.getByText('make run').tagName).toBe('CODE');
  });

  it('keeps the error banner until the banner’s own refresh succeeds', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'A' })] }));
    shell.fail('transition_task', 'Cette tâche a changé. Actualisez la liste avant de réessayer.');
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Terminée : A' }));
    expect(errorBanner()).toHaveTextContent('Cette tâche a changé. Actualisez la liste avant de réessayer.');
    await user.click(screen.getByRole('button', { name: /Aujourd’hui/ }));
    expect(errorBanner()).not.toBeNull();
    await user.click(screen.getByRole('button', { name: 'Actualiser les données' }));
    await waitFor(() => expect(errorBanner()).toBeNull());
  });
});

describe('task transitions', () => {
  const running = makeTask({ id: 'run', title: 'En cours', status: 'in_progress', version: 4, createdAt: 1 });
  const waiting = makeTask({ id: 'wait', title: 'Suivante', status: 'todo', version: 2, createdAt: 2 });
  const finished = makeTask({ id: 'fin', title: 'Finie', status: 'done', version: 7, completedAt: NOW - 1000 });

  it('asks before switching; cancelling changes nothing', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [waiting, running] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Démarrer : Suivante' }));
    const dialog = dialogNamed('Changer de tâche ?');
    expect(dialog).toHaveAccessibleDescription('« En cours » sera mise en pause. Tu pourras la reprendre plus tard.');
    expect(within(dialog).getByRole('button', { name: 'Fermer cette boîte' })).toHaveFocus();
    await user.click(within(dialog).getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(shell.callsOf('transition_task')).toHaveLength(0);
    expect(heading()).toHaveTextContent('Toutes les tâches');
  });

  it('switches with the confirm flag, shows the focus view and announces nothing', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [waiting, running] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Démarrer : Suivante' }));
    await user.click(screen.getByRole('button', { name: 'Mettre en pause et démarrer' }));
    expect(shell.callsOf('transition_task')).toEqual([
      { id: 'wait', expectedVersion: 2, action: 'start', confirmSwitch: true },
    ]);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(heading()).toHaveTextContent('Maintenant');
    await waitFor(() => expect(heading()).toHaveFocus());
    expect(announcement()).toBe('');
  });

  it('starts at once when nothing else is in progress', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [waiting] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Démarrer : Suivante' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(shell.callsOf('transition_task')).toEqual([
      { id: 'wait', expectedVersion: 2, action: 'start', confirmSwitch: false },
    ]);
    await waitFor(() => expect(announcement()).toBe('Tâche démarrée.'));
    expect(heading()).toHaveTextContent('Maintenant');
  });

  it('always asks before reopening, never before completing or pausing', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [running, finished] }));
    await user.click(screen.getByRole('button', { name: /Terminées/ }));
    await user.click(screen.getByRole('button', { name: 'Rouvrir : Finie' }));
    const dialog = dialogNamed('Rouvrir cette tâche ?');
    expect(dialog).toHaveAccessibleDescription('« Finie » reviendra dans les tâches à faire.');
    await user.click(within(dialog).getByRole('button', { name: 'Rouvrir la tâche' }));
    expect(shell.callsOf('transition_task').at(-1)).toEqual({
      id: 'fin',
      expectedVersion: 7,
      action: 'reopen',
      confirmSwitch: true,
    });
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    await waitFor(() => expect(heading()).toHaveFocus());

    await user.click(screen.getByRole('button', { name: /Maintenant/ }));
    await user.click(screen.getByRole('button', { name: 'Mettre en pause' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await waitFor(() => expect(announcement()).toBe('Tâche mise en pause.'));
    await user.click(screen.getByRole('button', { name: 'Terminée' }));
    await waitFor(() => expect(announcement()).toBe('Tâche terminée.'));
    expect(shell.callsOf('transition_task').slice(1).map((c) => [c.action, c.confirmSwitch])).toEqual([
      ['pause', false],
      ['complete', false],
    ]);
  });

  it('keeps a confirmation open while its action runs', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [waiting] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Supprimer : Suivante' }));
    const gate = shell.hold('delete_task');
    const dialog = dialogNamed('Supprimer cette tâche ?');
    expect(dialog).toHaveAccessibleDescription('« Suivante » et ses sous-tâches seront supprimées définitivement.');
    await user.click(within(dialog).getByRole('button', { name: 'Supprimer la tâche' }));
    expect(within(dialog).getByRole('button', { name: 'Annuler' })).toBeDisabled();
    fireEvent.keyDown(dialog, { key: 'Escape' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Fermer cette boîte' }));
    expect(dialogNamed('Supprimer cette tâche ?')).toBeInTheDocument();
    await act(async () => gate.resolve(makeSnapshot()));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(shell.callsOf('delete_task')).toEqual([{ id: 'wait', expectedVersion: 2 }]);
  });

  it('keeps a failed delete’s confirmation open with the message inside it', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [waiting] }));
    shell.fail('delete_task', 'Cette tâche n\'existe plus. Actualisez la liste.');
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Supprimer : Suivante' }));
    const before = shell.callsOf('get_snapshot').length;
    await user.click(screen.getByRole('button', { name: 'Supprimer la tâche' }));
    const dialog = dialogNamed('Supprimer cette tâche ?');
    await waitFor(() =>
      expect(within(dialog).getByRole('alert')).toHaveTextContent('Cette tâche n\'existe plus. Actualisez la liste.'),
    );
    expect(errorBanner()).toHaveTextContent('Cette tâche n\'existe plus. Actualisez la liste.');
    expect(within(dialog).getByRole('button', { name: 'Supprimer la tâche' })).toBeEnabled();
    expect(shell.callsOf('get_snapshot').length).toBe(before + 1);
  });

  it('announces a step ticked on a card but not one ticked in the focus view', async () => {
    const withSteps = makeTask({
      id: 'st',
      title: 'Étapes',
      status: 'in_progress',
      subtasks: [makeSubtask({ id: 'a1', title: 'Première' })],
    });
    const { user, shell } = await start(makeSnapshot({ tasks: [withSteps] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('checkbox', { name: 'Première' }));
    await waitFor(() => expect(announcement()).toBe('Sous-tâche enregistrée.'));
    await user.click(screen.getByRole('button', { name: /Maintenant/ }));
    await user.click(screen.getByRole('checkbox', { name: 'Première' }));
    await waitFor(() => expect(shell.callsOf('set_subtask')).toHaveLength(2));
    await waitFor(() => expect(announcement()).toBe(''));
    expect(shell.callsOf('set_subtask')).toEqual([
      { id: 'a1', isDone: true },
      { id: 'a1', isDone: true },
    ]);
  });
});

describe('adding and editing tasks', () => {
  it('adds a task: the editor closes and the list shows it in its confirmation', async () => {
    const { user, shell } = await start();
    const created = makeTask({ id: 'new', title: 'Appeler Léa', createdAt: NOW });
    shell.respond('create_task', () => makeSnapshot({ tasks: [created] }));
    await user.click(screen.getByRole('button', { name: /Nouvelle tâche/ }));
    const dialog = dialogNamed('Nouvelle tâche');
    const title = within(dialog).getByRole('textbox', { name: /Que veux-tu faire/ });
    expect(title).toHaveFocus();
    await user.type(title, 'Appeler Léa');
    await user.click(within(dialog).getByRole('button', { name: 'Ajouter la tâche' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(shell.callsOf('create_task')).toEqual([
      { input: { title: 'Appeler Léa', note: '', dueAt: null, subtasks: [] } },
    ]);
    expect(heading()).toHaveTextContent('Toutes les tâches');
    await waitFor(() => expect(heading()).toHaveFocus());
    expect(announcement()).toBe('Tâche ajoutée.');
    const section = screen.getByRole('region', { name: 'Tâche ajoutée' });
    expect(within(section).getByText('Tâche ajoutée. Tu peux la démarrer quand tu le souhaites.')).toBeInTheDocument();
    expect(within(section).getByRole('article', { name: 'Appeler Léa' })).toBeInTheDocument();
    // The only open task is in the confirmation: the list below is empty, without its empty state.
    const list = screen.getByRole('region', { name: 'Toutes les tâches' });
    expect(list).toBeEmptyDOMElement();

    await user.click(screen.getByRole('button', { name: "Masquer la confirmation d'ajout" }));
    expect(screen.queryByRole('region', { name: 'Tâche ajoutée' })).not.toBeInTheDocument();
    expect(within(list).getByRole('article', { name: 'Appeler Léa' })).toBeInTheDocument();
  });

  it('forgets the added task once it is started', async () => {
    const { user, shell } = await start();
    const created = makeTask({ id: 'new', title: 'Appeler Léa', createdAt: NOW });
    shell.respond('create_task', () => makeSnapshot({ tasks: [created] }));
    await user.click(screen.getByRole('button', { name: /Nouvelle tâche/ }));
    await user.type(screen.getByRole('textbox', { name: /Que veux-tu faire/ }), 'Appeler Léa');
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    await screen.findByRole('region', { name: 'Tâche ajoutée' });
    shell.respond('transition_task', () => makeSnapshot({ tasks: [{ ...created, status: 'in_progress' }] }));
    await user.click(screen.getByRole('button', { name: 'Démarrer : Appeler Léa' }));
    await waitFor(() => expect(heading()).toHaveTextContent('Maintenant'));
    shell.respond('transition_task', () => makeSnapshot({ tasks: [{ ...created, status: 'paused' }] }));
    await user.click(screen.getByRole('button', { name: 'Mettre en pause' }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    expect(screen.queryByRole('region', { name: 'Tâche ajoutée' })).not.toBeInTheDocument();
  });

  it('keeps the editor open after a failed save with the message above the form', async () => {
    const task = makeTask({ id: 'e', title: 'Ancien', version: 5 });
    const { user, shell } = await start(makeSnapshot({ tasks: [task] }));
    shell.fail('update_task', 'Cette tâche a changé. Actualisez la liste avant de réessayer.');
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Modifier : Ancien' }));
    const dialog = dialogNamed('Modifier la tâche');
    const title = within(dialog).getByRole('textbox', { name: /Que veux-tu faire/ });
    await user.clear(title);
    await user.type(title, 'Nouveau');
    await user.click(within(dialog).getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() =>
      expect(within(dialog).getByRole('alert')).toHaveTextContent(
        'Cette tâche a changé. Actualisez la liste avant de réessayer.',
      ),
    );
    expect(dialog.querySelector('.inline-error')?.nextElementSibling?.tagName).toBe('FORM');
    expect(title).toHaveValue('Nouveau');
    expect(shell.callsOf('update_task')[0]).toMatchObject({ id: 'e', expectedVersion: 5 });
  });

  it('saves an edit, closes the editor and stays in the view', async () => {
    const task = makeTask({ id: 'e', title: 'Ancien', version: 5 });
    const { user, shell } = await start(makeSnapshot({ tasks: [task] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Modifier : Ancien' }));
    await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(shell.callsOf('update_task')).toEqual([
      { id: 'e', expectedVersion: 5, input: { title: 'Ancien', note: '', dueAt: null, subtasks: [] } },
    ]);
    expect(announcement()).toBe('Tâche enregistrée.');
    expect(heading()).toHaveTextContent('Toutes les tâches');
  });

  it.each([
    { what: 'moves to the end of the view', view: /Aujourd/, dueAt: NOW - 60_000, focus: 'Modifier : Déplacée' },
    { what: 'leaves the view', view: /À venir/, dueAt: NOW + 2 * 86_400_000, focus: null },
  ])('after an edit whose task $what, focuses where it now stands', async ({ view, dueAt, focus }) => {
    const edited = makeTask({ id: 'm', title: 'Déplacée', dueAt, createdAt: 1 });
    const other = makeTask({ id: 'o', title: 'Autre', dueAt: NOW, createdAt: 2 });
    const { user, shell } = await start(makeSnapshot({ tasks: [edited, other] }));
    shell.respond('update_task', () => makeSnapshot({ tasks: [{ ...edited, dueAt: null, version: 2 }, other] }));
    await user.click(screen.getByRole('button', { name: view }));
    await user.click(screen.getByRole('button', { name: 'Modifier : Déplacée' }));
    const revealed: Element[] = [];
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      revealed.push(this);
    };
    try {
      await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
      await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
      if (focus === null) {
        await waitFor(() => expect(heading()).toHaveFocus());
        expect(revealed).toEqual([]);
      } else {
        const control = screen.getByRole('button', { name: focus });
        await waitFor(() => expect(control).toHaveFocus());
        const cards = screen.getAllByRole('article').map((card) => card.querySelector('h2')?.textContent);
        expect(cards).toEqual(['Autre', 'Déplacée']);
        expect(revealed).toContain(control);
      }
    } finally {
      delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
    }
  });

  it('opens the editor with Ctrl+N or Ctrl+Shift+N, and only then', async () => {
    const { user } = await start();
    const ctrlN = () => fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    expect(ctrlN()).toBe(false);
    expect(dialogNamed('Nouvelle tâche')).toBeInTheDocument();
    // A dialog is already open: the key is still taken from the browser, nothing else happens.
    expect(fireEvent.keyDown(window, { key: 'N', ctrlKey: true, shiftKey: true })).toBe(false);
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    await user.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(fireEvent.keyDown(window, { key: 'N', metaKey: true, shiftKey: true })).toBe(false);
    expect(dialogNamed('Nouvelle tâche')).toBeInTheDocument();
  });

  it('leaves Ctrl+N to the browser before onboarding and disables the new-task button', async () => {
    await start(makeSnapshot({ preferences: makePreferences({ onboardingDone: false }) }));
    expect(fireEvent.keyDown(window, { key: 'n', ctrlKey: true })).toBe(true);
    expect(screen.queryByRole('dialog', { name: 'Nouvelle tâche' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toBeDisabled();
  });
});

describe('core events', () => {
  it('refreshes on a change or a reminder', async () => {
    const { shell } = await start();
    const before = shell.callsOf('get_snapshot').length;
    shell.snapshot = makeSnapshot({ tasks: [makeTask({ title: 'Venue d’ailleurs' })] });
    act(() => shell.emit('vantoli:changed'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Aujourd’hui 1 tâches' })).toBeInTheDocument());
    act(() => shell.emit('vantoli:reminder', notice('n', 'x', 1)));
    expect(shell.callsOf('get_snapshot').length).toBe(before + 2);
  });

  it('opens the editor on quick add, except before onboarding, over a dialog or during an action', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [makeTask({ title: 'A' })] }));
    act(() => shell.emit('vantoli:quick-add'));
    expect(dialogNamed('Nouvelle tâche')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Annuler' }));

    const gate = shell.hold('transition_task');
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await user.click(screen.getByRole('button', { name: 'Terminée : A' }));
    act(() => shell.emit('vantoli:quick-add'));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    await act(async () => gate.resolve());
    // The request was dropped, not kept for later.
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();

    shell.snapshot = makeSnapshot({ preferences: makePreferences({ onboardingDone: false }) });
    act(() => shell.emit('vantoli:changed'));
    await waitFor(() => expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toBeDisabled());
    act(() => shell.emit('vantoli:quick-add'));
    expect(screen.queryByRole('dialog', { name: 'Nouvelle tâche' })).not.toBeInTheDocument();
  });

  it('asks before quitting when the tray is unavailable, unless a dialog is open', async () => {
    const { user, shell } = await start();
    await user.click(screen.getByRole('button', { name: /Nouvelle tâche/ }));
    act(() => shell.emit('vantoli:tray-unavailable'));
    expect(screen.queryByRole('dialog', { name: 'Quitter Vantoli ?' })).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Annuler' }));

    act(() => shell.emit('vantoli:tray-unavailable'));
    const dialog = dialogNamed('Quitter Vantoli ?');
    expect(dialog).toHaveAccessibleDescription(
      'Ici, fermer la fenêtre ne peut pas cacher Vantoli. Pour garder les rappels, réduis-la plutôt. Quitter les arrête jusqu’à la prochaine ouverture ; tes tâches sont enregistrées.',
    );
    await user.click(within(dialog).getByRole('button', { name: 'Quitter Vantoli' }));
    expect(shell.commands()).toContain('quit_app');
  });

  it('offers “Garder Vantoli ouvert” as the way back', async () => {
    const { user, shell } = await start();
    act(() => shell.emit('vantoli:tray-unavailable'));
    await user.click(within(dialogNamed('Quitter Vantoli ?')).getByRole('button', { name: 'Garder Vantoli ouvert' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(shell.commands()).not.toContain('quit_app');
  });

  it('shows a native answer under the heading and announces it', async () => {
    const { shell, user } = await start();
    act(() => shell.emit('vantoli:native-answer', 'Rappel décalé de 20 minutes.'));
    expect(document.querySelector('p.native-answer')).toHaveTextContent('Rappel décalé de 20 minutes.');
    expect(announcement()).toBe('Rappel décalé de 20 minutes.');
    await user.click(screen.getByRole('button', { name: /Aujourd’hui/ }));
    expect(document.querySelector('p.native-answer')).toBeNull();
  });

  it('shows a service or platform error and reads the platform status again', async () => {
    const { shell } = await start();
    const before = shell.callsOf('platform_status').length;
    act(() => shell.emit('vantoli:service-error', 'Le service des rappels s’est arrêté.'));
    expect(errorBanner()).toHaveTextContent('Le service des rappels s’est arrêté.');
    act(() => shell.emit('vantoli:platform-error', 'La zone de notification a disparu.'));
    expect(errorBanner()).toHaveTextContent('La zone de notification a disparu.');
    await waitFor(() => expect(shell.callsOf('platform_status').length).toBe(before + 2));
  });
});

describe('subscriptions and onboarding', () => {
  it('keeps one listener per event under strict mode and drops them all when unmounted', async () => {
    const shell = installShell({ snapshot: makeSnapshot() });
    const view = render(
      <StrictMode>
        <MainApp />
      </StrictMode>,
    );
    await waitFor(() => expect(screen.queryByText('Ouverture de tes tâches…')).not.toBeInTheDocument());
    const events = [
      'vantoli:changed',
      'vantoli:reminder',
      'vantoli:quick-add',
      'vantoli:tray-unavailable',
      'vantoli:native-answer',
      'vantoli:service-error',
      'vantoli:platform-error',
    ];
    await waitFor(() => expect(events.map((e) => shell.listenerCount(e))).toEqual(events.map(() => 1)));
    view.unmount();
    await waitFor(() => expect(events.map((e) => shell.listenerCount(e))).toEqual(events.map(() => 0)));
  });

  it('ends onboarding when the welcome dialog is closed', async () => {
    const { user, shell } = await start(makeSnapshot({ preferences: makePreferences({ onboardingDone: false }) }));
    shell.respond('save_preferences', (args) => makeSnapshot({ preferences: args.preferences as never }));
    await user.click(within(dialogNamed('Bienvenue dans Vantoli')).getByRole('button', { name: 'Fermer cette boîte' }));
    expect(shell.callsOf('save_preferences')[0].preferences).toMatchObject({ onboardingDone: true });
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(screen.getByRole('button', { name: /Nouvelle tâche/ })).toBeEnabled();
  });
});

describe('quiet hours, calm mode and hyperfocus', () => {
  it('says when quiet hours begin, at the next tick of the clock', async () => {
    vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
    vi.setSystemTime(new Date(2026, 11, 14, 21, 59, 30).getTime());
    installShell({ snapshot: makeSnapshot() });
    render(<MainApp />);
    await waitFor(() => expect(screen.queryByText('Ouverture de tes tâches…')).not.toBeInTheDocument());
    expect(document.querySelector('.calm-status')).toBeNull();
    act(() => {
      vi.setSystemTime(new Date(2026, 11, 14, 22, 0, 0).getTime());
    });
    expect(document.querySelector('.calm-status')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(CLOCK_MS);
    });
    expect(document.querySelector('.calm-status')?.textContent).toBe(
      'Horaires de silence : aucun nouveau rappel avant 8\u00a0h (onglet Rappels).',
    );
    expect(announcement()).toBe('Début des horaires de silence : aucun nouveau rappel avant 8\u00a0h.');
  });

  it('announces nothing when a settings change starts quiet hours at once', async () => {
    const { shell } = await start();
    shell.snapshot = makeSnapshot({ preferences: makePreferences({ quietStart: 9, quietEnd: 12 }) });
    act(() => shell.emit('vantoli:changed'));
    await waitFor(() => expect(document.querySelector('.calm-status')).not.toBeNull());
    expect(announcement()).toBe('');
  });

  it.each([
    [{ calmMode: true }, 'Mode calme : rappels sans son, notification ni fenêtre, signalés en haut.'],
    [{ theme: 'calm' }, 'Très calme : rappels sans son, notification ni fenêtre, signalés en haut.'],
  ])('names calm mode in the sidebar (%j)', async (overrides, text) => {
    await start(makeSnapshot({ preferences: makePreferences(overrides) }));
    expect(document.querySelector('.calm-status')?.textContent).toBe(text);
  });

  it('ends a hyperfocus during quiet hours with the hour reminders resume', async () => {
    vi.setSystemTime(new Date(2026, 11, 14, 23, 0, 0).getTime());
    const task = makeTask({ title: 'Nuit', status: 'in_progress', startedAt: NOW });
    const preferences = makePreferences({ hyperfocusUntil: new Date(2026, 11, 15, 0, 0).getTime() });
    const { user, shell } = await start(makeSnapshot({ tasks: [task], preferences }));
    await user.click(screen.getByRole('button', { name: "Terminer l'hyperfocus" }));
    expect(shell.callsOf('set_hyperfocus')).toEqual([{ minutes: 0 }]);
    await waitFor(() =>
      expect(announcement()).toBe('Hyperfocus terminé. Horaires de silence : les rappels reprennent à 8\u00a0h.'),
    );
    await waitFor(() => expect(heading()).toHaveFocus());
  });
});

describe('reminder banners in the main window', () => {
  const running = makeTask({ id: 'run', title: 'Rapport', status: 'in_progress', startedAt: NOW - 60_000 });

  it('keeps the banner hidden in calm mode until the indicator reveals it', async () => {
    const snapshot = makeSnapshot({
      tasks: [running],
      notices: [notice('n1', 'run', NOW, 'Toujours sur « Rapport » ?')],
      preferences: makePreferences({ calmMode: true }),
    });
    const { user, shell } = await start(snapshot);
    await user.click(screen.getByRole('button', { name: /Aujourd’hui/ }));
    expect(screen.queryByRole('region', { name: 'Rappel' })).not.toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Un rappel disponible' }));
    expect(heading()).toHaveTextContent('Maintenant');
    const banner = screen.getByRole('region', { name: 'Rappel' });
    expect(banner).toHaveTextContent('Toujours sur « Rapport » ?');
    await user.selectOptions(within(banner).getByRole('combobox', { name: 'Prochain rappel' }), '40');
    await user.click(within(banner).getByRole('button', { name: 'Toujours dessus' }));
    expect(shell.callsOf('acknowledge_reminder')).toEqual([{ taskId: 'run', minutes: 40 }]);
    await waitFor(() => expect(announcement()).toBe('Prochain rappel ajusté.'));
    // The fake core keeps the notice open: once the reveal is cleared, calm mode hides it again.
    expect(screen.queryByRole('region', { name: 'Rappel' })).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Un rappel disponible' })).toBeInTheDocument();
  });

  it('shows banner and indicator together outside calm mode; closing the reminder dismisses it', async () => {
    const snapshot = makeSnapshot({ tasks: [running], notices: [notice('n1', 'run', NOW)] });
    const { user, shell } = await start(snapshot);
    expect(screen.getByRole('region', { name: 'Rappel' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Un rappel disponible' })).toBeInTheDocument();
    shell.respond('dismiss_notice', () => makeSnapshot({ tasks: [running] }));
    await user.click(screen.getByRole('button', { name: 'Fermer ce rappel' }));
    expect(shell.callsOf('dismiss_notice')).toEqual([{ id: 'n1' }]);
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Rappel' })).not.toBeInTheDocument());
    expect(announcement()).toBe('Rappel fermé.');
    expect(screen.queryByRole('button', { name: 'Un rappel disponible' })).not.toBeInTheDocument();
  });

  it('asks before starting a reminded task while another is in progress', async () => {
    const other = makeTask({ id: 'oth', title: 'Courrier', status: 'paused' });
    const snapshot = makeSnapshot({ tasks: [running, other], notices: [notice('n1', 'oth', NOW)] });
    const { user } = await start(snapshot);
    const banner = screen.getByRole('region', { name: 'Rappel' });
    expect(within(banner).queryByRole('combobox')).not.toBeInTheDocument();
    await user.click(within(banner).getByRole('button', { name: 'Démarrer' }));
    expect(dialogNamed('Changer de tâche ?')).toHaveAccessibleDescription(
      '« Rapport » sera mise en pause. Tu pourras la reprendre plus tard.',
    );
  });

  it('brings the delay back to 20 minutes when another notice becomes current', async () => {
    const snapshot = makeSnapshot({ tasks: [running], notices: [notice('n1', 'run', NOW)] });
    const { user, shell } = await start(snapshot);
    await user.selectOptions(screen.getByRole('combobox', { name: 'Prochain rappel' }), '60');
    expect(screen.getByRole('combobox', { name: 'Prochain rappel' })).toHaveValue('60');
    shell.snapshot = makeSnapshot({ tasks: [running], notices: [notice('n2', 'run', NOW + 1000), notice('n1', 'run', NOW)] });
    act(() => shell.emit('vantoli:reminder'));
    await waitFor(() => expect(screen.getByText('Rappel n2')).toBeInTheDocument());
    expect(screen.getByRole('combobox', { name: 'Prochain rappel' })).toHaveValue('20');
  });

  it('does not offer resuming again once answered', async () => {
    const other = makeTask({ id: 'oth', title: 'Courrier', status: 'todo' });
    const snapshot = makeSnapshot({ tasks: [running, other], resumeTaskId: 'run', notices: [notice('n9', 'oth', NOW)] });
    const { user, shell } = await start(snapshot);
    const regions = screen.getAllByRole('region').filter((r) => r.matches('.resume-banner, .reminder-banner'));
    expect(regions.map((r) => r.getAttribute('aria-label'))).toEqual(['Reprise de session', 'Rappel']);
    await user.click(screen.getByRole('button', { name: 'Reprendre' }));
    expect(shell.callsOf('acknowledge_reminder')).toEqual([{ taskId: 'run', minutes: 20 }]);
    await waitFor(() => expect(announcement()).toBe('Reprise enregistrée.'));
    // The snapshot still names the task for resuming; the page remembers the answer.
    expect(screen.queryByRole('region', { name: 'Reprise de session' })).not.toBeInTheDocument();
  });

  it('keeps the resume offer when answering it fails', async () => {
    const snapshot = makeSnapshot({ tasks: [running], resumeTaskId: 'run' });
    const { user, shell } = await start(snapshot);
    shell.fail('acknowledge_reminder', 'La base locale est indisponible.');
    await user.click(screen.getByRole('button', { name: 'Reprendre' }));
    await waitFor(() => expect(errorBanner()).toHaveTextContent('La base locale est indisponible.'));
    expect(screen.getByRole('region', { name: 'Reprise de session' })).toBeInTheDocument();
  });
});

describe('the status region', () => {
  it('changes again when the same announcement follows itself', async () => {
    const tasks = [makeTask({ id: 'a', title: 'A' }), makeTask({ id: 'b', title: 'B' })];
    const { user, shell } = await start(makeSnapshot({ tasks }));
    shell.respond('transition_task', () => makeSnapshot({ tasks }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    const region = document.querySelector('.sr-only[role="status"]') as HTMLElement;
    await user.click(screen.getByRole('button', { name: 'Terminée : A' }));
    await waitFor(() => expect(announcement()).toBe('Tâche terminée.'));
    const first = region.firstChild;
    await user.click(screen.getByRole('button', { name: 'Terminée : B' }));
    await waitFor(() => expect(region.firstChild).not.toBe(first));
    expect(announcement()).toBe('Tâche terminée.');
  });
});
