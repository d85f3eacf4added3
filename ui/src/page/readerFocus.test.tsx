import { screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeSnapshot, makeTask } from '../test/fakeBridge';
import { setUpMainWindowTests, startMainApp } from '../test/mainWindow';
import { READER_LAG_MS } from './readerFocus';

// What a reader is given once a dialog has left the page: the window taken up again when a
// heading took the focus, and the caret at the heading only once the reader is through.

setUpMainWindowTests();

const REFOCUS = 'plugin:screen-reader|refocus';
const caretIn = (element: HTMLElement) => {
  const anchor = window.getSelection()?.anchorNode ?? null;
  return anchor !== null && element.contains(anchor);
};

describe('after a dialog, for a reader', () => {
  it('a new task saved: the window taken up again, then the caret at the view’s heading', async () => {
    const { user, shell } = await start();
    await user.click(screen.getByRole('button', { name: /Nouvelle tâche/ }));
    await user.type(screen.getByRole('textbox', { name: /Que veux-tu faire/ }), 'Appeler Léa');
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    const heading = await screen.findByRole('heading', { level: 1, name: 'Toutes les tâches' });
    await waitFor(() => expect(shell.callsOf(REFOCUS)).toHaveLength(1));
    expect(heading).toHaveFocus();
    // Orca 48 leaves the field's focus mode only if the caret is not in the heading yet.
    await waitFor(() => expect(caretIn(heading)).toBe(true), { timeout: READER_LAG_MS + 1000 });
    expect(heading).toHaveFocus();
  });

  it('the focus back on the control that opened it: nothing more asked', async () => {
    const { user, shell } = await start();
    const add = screen.getByRole('button', { name: /Nouvelle tâche/ });
    await user.click(add);
    await user.click(screen.getByRole('button', { name: 'Annuler' }));
    await waitFor(() => expect(add).toHaveFocus());
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(shell.callsOf(REFOCUS)).toEqual([]);
  });
});

async function start() {
  return startMainApp({ snapshot: makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Une' })] }) });
}
