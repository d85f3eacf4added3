import { act, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Snapshot } from '../core/types';
import { makeSnapshot, makeSubtask, makeTask } from '../test/fakeBridge';
import { setUpMainWindowTests, startMainApp } from '../test/mainWindow';

// What the main window does for a screen reader: the texts it has the shell say, the focus
// it keeps or gives back, the names of the navigation's items.

setUpMainWindowTests();

async function start(snapshot: Snapshot = makeSnapshot()) {
  return startMainApp({ snapshot });
}

const said = (shell: Awaited<ReturnType<typeof start>>['shell']) =>
  shell.callsOf('plugin:screen-reader|announce').map((args) => args.text);

describe('what the main window has the shell say', () => {
  it('the result of an action, then the heading that takes the focus, as one text', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Une' })] }));
    await user.click(screen.getByRole('button', { name: /Toutes les tâches/ }));
    await waitFor(() => expect(said(shell)).toEqual(['Toutes les tâches']));
    await user.click(screen.getByRole('button', { name: 'Démarrer : Une' }));
    await waitFor(() => expect(said(shell)).toEqual(['Toutes les tâches', 'Tâche démarrée. Maintenant']));
  });
});

describe('the focus after a ticked step', () => {
  // WebKit drops the focus to the page body from a box disabled while its tick is saved.
  it.each([
    ['a card', /Toutes les tâches/],
    ['the focus view', /Maintenant/],
  ])('goes back to the step’s box in %s once the answer is drawn', async (_where, view) => {
    const withSteps = makeTask({
      id: 'st',
      title: 'Étapes',
      status: 'in_progress',
      subtasks: [makeSubtask({ id: 'a1', title: 'Première' })],
    });
    const { user, shell } = await start(makeSnapshot({ tasks: [withSteps] }));
    await user.click(screen.getByRole('button', { name: view }));
    const box = screen.getByRole('checkbox', { name: 'Première' });
    box.focus();
    const answer = shell.hold('set_subtask');
    await user.keyboard(' ');
    await waitFor(() => expect(box).toBeDisabled());
    box.blur();
    answer.resolve();
    await waitFor(() => expect(box).toBeEnabled());
    await waitFor(() => expect(box).toHaveFocus());
  });
});

describe('the navigation for a reader', () => {
  it('keeps the focus on « Aujourd’hui » while its name follows the count', async () => {
    const { user, shell } = await start(makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Une', dueAt: null })] }));
    const today = screen.getByRole('button', { name: 'Aujourd’hui 1 tâches' });
    today.focus();
    shell.snapshot = makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Une' }), makeTask({ id: 'b', title: 'Deux' })] });
    act(() => shell.emit('vantoli:changed'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Aujourd’hui 2 tâches' })).toHaveFocus());
    await user.keyboard('{Tab}');
    expect(screen.getByRole('button', { name: 'À venir' })).toHaveFocus();
  });
});

