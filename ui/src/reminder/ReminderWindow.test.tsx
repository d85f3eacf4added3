import { StrictMode } from 'react';
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import type { Snapshot } from '../core/types';
import { installFakeShell, makePreferences, makeSnapshot, makeTask, type FakeShell } from '../test/fakeBridge';
import { ReminderWindow } from './ReminderWindow';

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.uninstall();
  shell = null;
});

const working = makeTask({ id: 'focus', title: 'Écrire le rapport', status: 'in_progress', version: 4 });
const waiting = makeTask({ id: 'later', title: 'Ranger', status: 'todo' });

async function start(snapshot: Snapshot = makeSnapshot({ tasks: [waiting, working] }), inShell = true) {
  shell = installFakeShell({ snapshot, inShell });
  if (!inShell) {
    delete window.__VANTOLI_INTERNALS__;
    delete window.__VANTOLI_EVENT_INTERNALS__;
  }
  const user = userEvent.setup();
  const { unmount } = render(
    <StrictMode>
      <ReminderWindow />
    </StrictMode>,
  );
  await act(async () => {});
  return { shell, user, unmount };
}

const heading = () => screen.getByRole('heading', { level: 1 });
const answerButtons = () =>
  ['Toujours dessus', 'Pause', 'Terminée'].filter((name) => screen.queryByRole('button', { name }));
const statusLine = () => document.querySelector('.reminder-window > [role="status"]');

describe('ReminderWindow question', () => {
  it('asks about the task in progress with the delay and the three answers', async () => {
    await start();
    expect(screen.getByText('VANTOLI')).toHaveClass('eyebrow');
    expect(heading()).toHaveTextContent('Tu es toujours sur cette tâche ?');
    expect(screen.getByText('Écrire le rapport')).toBeInTheDocument();
    expect(statusLine()).toHaveTextContent('');
    const select = screen.getByLabelText('Prochain rappel');
    expect(select).toHaveValue('20');
    expect([...(select as HTMLSelectElement).options].map((o) => [o.value, o.text])).toEqual([
      ['20', 'Dans 20 minutes'],
      ['40', 'Dans 40 minutes'],
      ['60', 'Dans 60 minutes'],
    ]);
    expect(answerButtons()).toEqual(['Toujours dessus', 'Pause', 'Terminée']);
    expect(screen.getByRole('button', { name: 'Toujours dessus' })).toHaveClass('primary');
    expect(screen.getByRole('button', { name: 'Ouvrir Vantoli' })).toHaveClass('text-button');
  });

  it('hides the title in privacy mode', async () => {
    await start(makeSnapshot({ tasks: [working], preferences: makePreferences({ privacyMode: true }) }));
    expect(screen.getByText('Une tâche est en cours dans Vantoli.')).toBeInTheDocument();
    expect(screen.queryByText('Écrire le rapport')).not.toBeInTheDocument();
  });

  it('without a task in progress offers only to open Vantoli', async () => {
    await start(makeSnapshot({ tasks: [waiting] }));
    expect(heading()).toHaveTextContent('Tu es toujours sur cette tâche ?');
    expect(screen.getByText('Ouvre Vantoli pour retrouver tes tâches.')).toBeInTheDocument();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Ouvrir Vantoli']);
  });

  it('before the first snapshot shows the question without controls', async () => {
    shell = installFakeShell({ snapshot: makeSnapshot({ tasks: [working] }) });
    const gate = shell.hold('get_snapshot');
    shell.hold('get_snapshot');
    render(<ReminderWindow />);
    expect(screen.getByText('Ouvre Vantoli pour retrouver tes tâches.')).toBeInTheDocument();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Ouvrir Vantoli']);
    await act(async () => gate.resolve());
    expect(screen.getByText('Écrire le rapport')).toBeInTheDocument();
  });

  it('outside the shell shows the fetch error and the question without controls', async () => {
    await start(makeSnapshot({ tasks: [working] }), false);
    expect(screen.getByRole('alert')).toHaveTextContent('Le rappel n’a pas pu être ouvert. Tu peux ouvrir Vantoli.');
    expect(screen.getByText('Ouvre Vantoli pour retrouver tes tâches.')).toBeInTheDocument();
    expect(answerButtons()).toEqual([]);
  });

  it('applies the look of the snapshot without storing the theme', async () => {
    await start(
      makeSnapshot({ tasks: [working], preferences: makePreferences({ theme: 'dark', dyslexiaFont: true, fontScale: 1.25 }) }),
    );
    const root = document.documentElement;
    expect(root).toHaveAttribute('data-theme', 'dark');
    expect(root).toHaveAttribute('data-dyslexia', 'true');
    expect(root.style.getPropertyValue('--font-scale')).toBe('1.25');
    expect(window.localStorage.getItem('vantoli-theme')).toBeNull();
  });

  it('subscribes to the changes and the reminders only, and lets them go when closed', async () => {
    const { shell, unmount } = await start();
    const events = shell.callsOf('plugin:event|listen').map((args) => args.event);
    expect(new Set(events)).toEqual(new Set(['vantoli:changed', 'vantoli:reminder']));
    expect(shell.listenerCount('vantoli:changed')).toBe(1);
    expect(shell.listenerCount('vantoli:reminder')).toBe(1);
    unmount();
    await act(async () => {});
    expect(shell.listenerCount('vantoli:changed')).toBe(0);
    expect(shell.listenerCount('vantoli:reminder')).toBe(0);
  });
});

describe('ReminderWindow answers', () => {
  it('acknowledges with the chosen delay and shows the confirmation with the focus on the heading', async () => {
    const { shell, user } = await start();
    await user.selectOptions(screen.getByLabelText('Prochain rappel'), '40');
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    expect(shell.callsOf('acknowledge_reminder')).toEqual([{ taskId: 'focus', minutes: 40 }]);
    expect(heading()).toHaveTextContent('C’est enregistré.');
    expect(statusLine()).toHaveTextContent('Ta réponse est enregistrée.');
    expect(screen.getByText('Tu peux continuer à ton rythme.')).toBeInTheDocument();
    expect(answerButtons()).toEqual([]);
    await waitFor(() => expect(heading()).toHaveFocus());
  });

  it.each([
    ['Pause', 'pause'],
    ['Terminée', 'complete'],
  ])('“%s” moves the task with its version and no confirmation', async (name, action) => {
    const { shell, user } = await start();
    await user.click(screen.getByRole('button', { name }));
    expect(shell.callsOf('transition_task')).toEqual([
      { id: 'focus', expectedVersion: 4, action, confirmSwitch: false },
    ]);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(heading()).toHaveTextContent('C’est enregistré.');
  });

  // The answer closes the window before the page hears of it: the shell says it elsewhere.
  it.each([
    ['Toujours dessus', 'acknowledge_reminder'],
    ['Pause', 'transition_task'],
    ['Terminée', 'transition_task'],
  ])('“%s” hands the confirmation to the shell just before the answer', async (name, command) => {
    const { shell, user } = await start();
    await user.click(screen.getByRole('button', { name }));
    const sent = shell.calls
      .map((call) => call.cmd)
      .filter((cmd) => cmd === command || cmd === 'plugin:screen-reader|say_after_call');
    expect(sent).toEqual(['plugin:screen-reader|say_after_call', command]);
    expect(shell.callsOf('plugin:screen-reader|say_after_call')).toEqual([{ text: 'Ta réponse est enregistrée.' }]);
  });

  it('disables every button while an answer runs', async () => {
    const { shell, user } = await start();
    const gate = shell.hold('acknowledge_reminder');
    const first = screen.getByRole('button', { name: 'Toujours dessus' });
    await user.click(first);
    for (const button of screen.getAllByRole('button')) expect(button).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'Pause' }));
    await act(async () => gate.resolve());
    expect(shell.commands().filter((c) => c !== 'get_snapshot')).toEqual(['acknowledge_reminder']);
  });

  it('shows the core’s message as sent and stays on the question', async () => {
    const { shell, user } = await start();
    shell.fail('transition_task', 'Cette tâche a changé entre-temps.');
    const fetchesBefore = shell.callsOf('get_snapshot').length;
    await user.click(screen.getByRole('button', { name: 'Pause' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Cette tâche a changé entre-temps.');
    expect(heading()).toHaveTextContent('Tu es toujours sur cette tâche ?');
    expect(screen.getByRole('button', { name: 'Pause' })).toBeEnabled();
    expect(shell.callsOf('get_snapshot')).toHaveLength(fetchesBefore);
  });

  it('shows the fixed text for a failure that is not a text', async () => {
    const { shell, user } = await start();
    shell.fail('acknowledge_reminder', new Error('bridge gone'));
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'La réponse n’a pas été enregistrée. Réessaie ou ouvre Vantoli.',
    );
    expect(screen.queryByText('bridge gone')).not.toBeInTheDocument();
  });

  it('empties the error when the next answer starts', async () => {
    const { shell, user } = await start();
    shell.fail('acknowledge_reminder', 'Refusé.');
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Refusé.');
    const gate = shell.hold('transition_task');
    await user.click(screen.getByRole('button', { name: 'Pause' }));
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    await act(async () => gate.resolve());
  });
});

describe('ReminderWindow events', () => {
  it('a new reminder brings the question back with the last delay still chosen', async () => {
    const { shell, user } = await start();
    await user.selectOptions(screen.getByLabelText('Prochain rappel'), '60');
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    act(() => shell.emit('vantoli:changed'));
    await act(async () => {});
    expect(heading()).toHaveTextContent('C’est enregistré.');
    act(() => shell.emit('vantoli:reminder', { id: 'n2' }));
    await act(async () => {});
    expect(heading()).toHaveTextContent('Tu es toujours sur cette tâche ?');
    expect(screen.getByLabelText('Prochain rappel')).toHaveValue('60');
  });

  it('a change refreshes the task shown', async () => {
    const { shell } = await start();
    shell.snapshot = makeSnapshot({ tasks: [{ ...working, status: 'paused' }] });
    act(() => shell.emit('vantoli:changed'));
    await act(async () => {});
    expect(screen.getByText('Ouvre Vantoli pour retrouver tes tâches.')).toBeInTheDocument();
    expect(answerButtons()).toEqual([]);
  });

  it.each([
    ['the refresh', 'dark'],
    ['the answer', 'light'],
  ])('installs whichever arrives last, here %s', async (last, theme) => {
    const answer = makeSnapshot({ tasks: [working], preferences: makePreferences({ theme: 'light' }) });
    const refreshed = makeSnapshot({ tasks: [working], preferences: makePreferences({ theme: 'dark' }) });
    const { shell, user } = await start();
    const refresh = shell.hold('get_snapshot');
    const acknowledged = shell.hold('acknowledge_reminder');
    act(() => shell.emit('vantoli:changed'));
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    const order = last === 'the refresh' ? [acknowledged, refresh] : [refresh, acknowledged];
    await act(async () => order[0].resolve(order[0] === refresh ? refreshed : answer));
    await act(async () => order[1].resolve(order[1] === refresh ? refreshed : answer));
    expect(document.documentElement).toHaveAttribute('data-theme', theme);
    expect(heading()).toHaveTextContent('C’est enregistré.');
  });

  it('keeps a fetch error after a later successful fetch', async () => {
    const { shell } = await start();
    shell.fail('get_snapshot', 'indisponible');
    act(() => shell.emit('vantoli:changed'));
    await act(async () => {});
    shell.respond('get_snapshot', () => shell.snapshot);
    act(() => shell.emit('vantoli:changed'));
    await act(async () => {});
    expect(screen.getByRole('alert')).toHaveTextContent('Le rappel n’a pas pu être ouvert. Tu peux ouvrir Vantoli.');
  });
});

describe('ReminderWindow “Ouvrir Vantoli”', () => {
  it('asks for the main window without waiting or clearing the error', async () => {
    const { shell, user } = await start(makeSnapshot({ tasks: [working] }));
    shell.fail('acknowledge_reminder', 'Refusé.');
    await user.click(screen.getByRole('button', { name: 'Toujours dessus' }));
    shell.hold('open_main');
    await user.click(screen.getByRole('button', { name: 'Ouvrir Vantoli' }));
    expect(shell.callsOf('open_main')).toEqual([{}]);
    expect(screen.getByRole('alert')).toHaveTextContent('Refusé.');
    expect(screen.getByRole('button', { name: 'Toujours dessus' })).toBeEnabled();
  });

  it('shows its own text when the main window cannot be shown', async () => {
    const { shell, user } = await start();
    shell.fail('open_main', 'Command open_main not found');
    await user.click(screen.getByRole('button', { name: 'Ouvrir Vantoli' }));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Vantoli n’a pas pu être affiché. Utilise son icône ou relance l’application.',
    );
  });
});
