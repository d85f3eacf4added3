import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { BackendApi } from '../bridge/api';
import { installFakeShell, makePreferences, makeSnapshot, makeTask, type FakeShell } from '../test/fakeBridge';
import { useMainState } from './useMainState';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const first = makeSnapshot({ tasks: [makeTask({ id: 'a', title: 'Premier' })] });
const second = makeSnapshot({ tasks: [makeTask({ id: 'b', title: 'Second' })] });
const third = makeSnapshot({ tasks: [makeTask({ id: 'c', title: 'Troisième' })] });

const mount = () => renderHook(() => useMainState()).result;

describe('refreshSnapshot', () => {
  it('installs the answer, clears the error and ends loading', async () => {
    shell = installFakeShell({ snapshot: first });
    const state = mount();
    expect(state.current.loading).toBe(true);
    act(() => state.current.setErrorMessage('ancien'));
    act(() => state.current.refreshSnapshot());
    await waitFor(() => expect(state.current.loading).toBe(false));
    expect(state.current.snapshot).toBe(first);
    expect(state.current.snapshotRef.current).toBe(first);
    expect(state.current.errorMessage).toBe('');
  });

  it('drops an older refresh, its answer and its failure alike', async () => {
    shell = installFakeShell({ snapshot: second });
    const older = shell.hold('get_snapshot');
    const olderFailing = shell.hold('get_snapshot');
    const state = mount();
    act(() => state.current.refreshSnapshot());
    act(() => state.current.refreshSnapshot());
    act(() => state.current.refreshSnapshot());
    await waitFor(() => expect(state.current.snapshot).toBe(second));
    await act(async () => {
      older.resolve(first);
      olderFailing.reject('La base locale est indisponible.');
    });
    expect(state.current.snapshot).toBe(second);
    expect(state.current.errorMessage).toBe('');
  });

  it('keeps loading while the latest refresh is still out', async () => {
    shell = installFakeShell({ snapshot: first });
    shell.hold('get_snapshot');
    const latest = shell.hold('get_snapshot');
    const state = mount();
    act(() => state.current.refreshSnapshot());
    act(() => state.current.refreshSnapshot());
    // Neither refresh has answered yet.
    await act(async () => undefined);
    expect(state.current.loading).toBe(true);
    await act(async () => latest.resolve(second));
    expect(state.current.loading).toBe(false);
    expect(state.current.snapshot).toBe(second);
  });

  it('keeps the last snapshot on failure and shows the message', async () => {
    shell = installFakeShell({ snapshot: first });
    const state = mount();
    act(() => state.current.refreshSnapshot());
    await waitFor(() => expect(state.current.snapshot).toBe(first));
    shell.fail('get_snapshot', 'Le service local doit être redémarré. Relancez Vantoli.');
    act(() => state.current.refreshSnapshot());
    await waitFor(() =>
      expect(state.current.errorMessage).toBe('Le service local doit être redémarré. Relancez Vantoli.'),
    );
    expect(state.current.snapshot).toBe(first);
  });

  it('outside the shell ends loading with no snapshot and the bridge error', async () => {
    const state = mount();
    act(() => state.current.refreshSnapshot());
    await waitFor(() => expect(state.current.loading).toBe(false));
    expect(state.current.snapshot).toBeNull();
    expect(state.current.errorMessage).not.toBe('');
  });

  it('applies the page preferences and stores the theme on every install', async () => {
    shell = installFakeShell({ snapshot: makeSnapshot({ preferences: makePreferences({ theme: 'dark' }) }) });
    const state = mount();
    act(() => state.current.refreshSnapshot());
    await waitFor(() => expect(document.documentElement.getAttribute('data-theme')).toBe('dark'));
    expect(localStorage.getItem('vantoli-theme')).toBe('dark');
  });
});

describe('runAction', () => {
  it('installs the answer, announces, and drops a refresh started before it answered', async () => {
    shell = installFakeShell({ snapshot: first });
    const refresh = shell.hold('get_snapshot');
    const state = mount();
    act(() => state.current.refreshSnapshot());
    const refreshCall = shell.calls.filter((call) => call.cmd === 'get_snapshot').at(-1)!;
    expect(refreshCall.signal?.aborted).toBe(false);
    shell.respond('create_task', () => second);
    let ok: boolean | undefined;
    await act(async () => {
      ok = await state.current.runAction(() => BackendApi.create({ title: 'x', note: '', dueAt: null, subtasks: [] }), 'Tâche ajoutée.');
    });
    expect(ok).toBe(true);
    expect(state.current.snapshot).toBe(second);
    // The refresh is given up, so that its answer is not even parsed.
    expect(refreshCall.signal?.aborted).toBe(true);
    expect(state.current.announcement).toBe('Tâche ajoutée.');
    await act(async () => refresh.resolve(third));
    expect(state.current.snapshot).toBe(second);
  });

  it('refuses a second action while one is in flight, without calling it', async () => {
    shell = installFakeShell({ snapshot: first });
    const pending = shell.hold('transition_task');
    const state = mount();
    let firstRun: Promise<boolean> = Promise.resolve(false);
    let secondRun: Promise<boolean> = Promise.resolve(true);
    act(() => {
      firstRun = state.current.runAction(() => BackendApi.transition('a', 1, 'start'));
      secondRun = state.current.runAction(() => BackendApi.delete('a', 1));
    });
    await expect(secondRun).resolves.toBe(false);
    expect(state.current.busy).toBe(true);
    expect(shell.commands()).toEqual(['transition_task']);
    await act(async () => pending.resolve(second));
    await expect(firstRun).resolves.toBe(true);
    expect(state.current.busy).toBe(false);
    expect(state.current.inFlightRef.current).toBe(false);
  });

  it('empties the error and the native answer when it starts', async () => {
    shell = installFakeShell({ snapshot: first });
    const state = mount();
    act(() => {
      state.current.setErrorMessage('Ancienne erreur');
      state.current.setNativeAnswer('Réponse');
      state.current.setAnnouncement('Avant');
    });
    await act(async () => {
      await state.current.runAction(() => BackendApi.hyperfocus(20));
    });
    expect(state.current.errorMessage).toBe('');
    expect(state.current.nativeAnswer).toBe('');
    expect(state.current.announcement).toBe('');
  });

  it('shows the failure, fetches the snapshot again and answers false', async () => {
    shell = installFakeShell({ snapshot: third });
    shell.fail('delete_task', 'Cette tâche a été modifiée ailleurs.');
    const state = mount();
    let ok: boolean | undefined;
    await act(async () => {
      ok = await state.current.runAction(() => BackendApi.delete('a', 1), 'Supprimée.');
    });
    expect(ok).toBe(false);
    expect(state.current.errorMessage).toBe('Cette tâche a été modifiée ailleurs.');
    expect(state.current.announcement).toBe('');
    expect(state.current.busy).toBe(false);
    await waitFor(() => expect(state.current.snapshot).toBe(third));
    // The extra fetch leaves the message and loading alone.
    expect(state.current.errorMessage).toBe('Cette tâche a été modifiée ailleurs.');
    expect(state.current.loading).toBe(true);
    expect(shell.commands()).toEqual(['delete_task', 'get_snapshot']);
  });

  it('turns a call that throws at once into a failure', async () => {
    shell = installFakeShell({ snapshot: first });
    const state = mount();
    let ok: boolean | undefined;
    await act(async () => {
      ok = await state.current.runAction(() => {
        throw 17;
      });
    });
    expect(ok).toBe(false);
    expect(state.current.errorMessage).toBe('L’action n’a pas abouti. Réessaie dans un instant.');
    expect(state.current.busy).toBe(false);
  });
});

describe('runCommand', () => {
  it('announces a non-empty text and keeps the native answer', async () => {
    shell = installFakeShell();
    const state = mount();
    act(() => {
      state.current.setNativeAnswer('Réponse');
      state.current.setAnnouncement('Avant');
    });
    await act(async () => state.current.runCommand(() => BackendApi.autostart(true), 'Démarrage automatique activé.'));
    expect(state.current.announcement).toBe('Démarrage automatique activé.');
    expect(state.current.nativeAnswer).toBe('Réponse');
    await act(async () => state.current.runCommand(() => BackendApi.autostart(false)));
    expect(state.current.announcement).toBe('Démarrage automatique activé.');
  });

  it('shows a failure without fetching the snapshot again', async () => {
    shell = installFakeShell();
    shell.fail('set_autostart', 'Le démarrage automatique n’a pas pu être modifié. Réessaie depuis les paramètres.');
    const state = mount();
    await act(async () => state.current.runCommand(() => BackendApi.autostart(true), 'Démarrage automatique activé.'));
    expect(state.current.errorMessage).toBe(
      'Le démarrage automatique n’a pas pu être modifié. Réessaie depuis les paramètres.',
    );
    expect(state.current.announcement).toBe('');
    expect(shell.commands()).toEqual(['set_autostart']);
    expect(state.current.busy).toBe(false);
  });

  it('does nothing while an action is in flight', async () => {
    shell = installFakeShell({ snapshot: first });
    const pending = shell.hold('set_hyperfocus');
    const state = mount();
    act(() => {
      void state.current.runAction(() => BackendApi.hyperfocus(20));
      void state.current.runCommand(() => BackendApi.autostart(true));
    });
    expect(shell.commands()).toEqual(['set_hyperfocus']);
    await act(async () => pending.resolve());
  });

  it('a snapshot installed inside a command drops the refresh in flight', async () => {
    shell = installFakeShell({ snapshot: first });
    const refresh = shell.hold('get_snapshot');
    const state = mount();
    act(() => state.current.refreshSnapshot());
    await act(async () =>
      state.current.runCommand(async () => state.current.installSnapshot(await BackendApi.preferences(makePreferences()))),
    );
    expect(state.current.snapshot).toBe(first);
    await act(async () => refresh.resolve(third));
    expect(state.current.snapshot).toBe(first);
  });
});
