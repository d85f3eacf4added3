// The main window over the fake shell, as the tests of the views inside it start it.
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, vi } from 'vitest';
import { MainApp } from '../main-window/MainApp';
import { installFakeShell, type FakeShell } from './fakeBridge';

// Monday 14 December 2026, 10:00 in Paris.
export const NOW = new Date(2026, 11, 14, 10, 0, 0).getTime();

let installed: FakeShell | null = null;

// For every test of the file: the date stopped at NOW, and the shell installShell put in
// place taken away afterwards.
export function setUpMainWindowTests(): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
  });

  afterEach(() => {
    installed?.uninstall();
    installed = null;
    vi.useRealTimers();
  });
}

export function installShell(options?: Parameters<typeof installFakeShell>[0]): FakeShell {
  installed = installFakeShell(options);
  return installed;
}

// Installs the shell, lets the test prepare its answers, renders the main window and waits
// until the first snapshot has replaced the loading line.
export async function startMainApp(
  options?: Parameters<typeof installFakeShell>[0],
  prepare: (shell: FakeShell) => void = () => undefined,
) {
  const shell = installShell(options);
  prepare(shell);
  const user = userEvent.setup();
  const view = render(<MainApp />);
  await waitFor(() => expect(screen.queryByText('Ouverture de tes tâches…')).not.toBeInTheDocument());
  // Let the subscriptions settle.
  await act(async () => {});
  return { shell, user, view };
}
