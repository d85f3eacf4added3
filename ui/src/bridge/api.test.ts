import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, makePreferences, type FakeShell } from '../test/fakeBridge';
import { BackendApi } from './api';

let shell: FakeShell;
afterEach(() => shell.uninstall());

describe('BackendApi commands', () => {
  const input = { title: 'Écrire', note: '', dueAt: null, subtasks: [] };
  const preferences = makePreferences();
  it.each([
    ['snapshot', () => BackendApi.snapshot(), 'get_snapshot', {}],
    ['create', () => BackendApi.create(input), 'create_task', { input }],
    ['update', () => BackendApi.update('t1', 3, input), 'update_task', { id: 't1', expectedVersion: 3, input }],
    ['delete', () => BackendApi.delete('t1', 3), 'delete_task', { id: 't1', expectedVersion: 3 }],
    [
      'transition without a confirm switch',
      () => BackendApi.transition('t1', 2, 'start'),
      'transition_task',
      { id: 't1', expectedVersion: 2, action: 'start', confirmSwitch: false },
    ],
    [
      'transition with a confirm switch',
      () => BackendApi.transition('t1', 2, 'reopen', true),
      'transition_task',
      { id: 't1', expectedVersion: 2, action: 'reopen', confirmSwitch: true },
    ],
    ['subtask', () => BackendApi.subtask('s1', true), 'set_subtask', { id: 's1', isDone: true }],
    ['preferences', () => BackendApi.preferences(preferences), 'save_preferences', { preferences }],
    ['acknowledge', () => BackendApi.acknowledge('t1', 10), 'acknowledge_reminder', { taskId: 't1', minutes: 10 }],
    ['hyperfocus', () => BackendApi.hyperfocus(0), 'set_hyperfocus', { minutes: 0 }],
    ['dismissNotice', () => BackendApi.dismissNotice('n1'), 'dismiss_notice', { id: 'n1' }],
    ['platform', () => BackendApi.platform(), 'platform_status', {}],
    ['autostart', () => BackendApi.autostart(true), 'set_autostart', { enabled: true }],
    ['requestNotifications', () => BackendApi.requestNotifications(), 'request_notifications', {}],
    ['quit', () => BackendApi.quit(), 'quit_app', {}],
    ['openMain', () => BackendApi.openMain(), 'open_main', {}],
  ] as const)('%s calls %s', async (_name, call, cmd, args) => {
    shell = installFakeShell();
    await call();
    expect(shell.calls).toEqual([{ cmd, args }]);
    // Keys in the declared order.
    expect(Object.keys(shell.calls[0].args as object)).toEqual(Object.keys(args));
  });
});

describe('BackendApi events', () => {
  it.each([
    ['onChanged', 'vantoli:changed'],
    ['onReminder', 'vantoli:reminder'],
    ['onQuickAdd', 'vantoli:quick-add'],
    ['onTrayUnavailable', 'vantoli:tray-unavailable'],
  ] as const)('%s hands over the event object of %s', async (method, event) => {
    shell = installFakeShell();
    const handler = vi.fn();
    await BackendApi[method](handler);
    shell.emit(event, { any: 1 });
    expect(handler).toHaveBeenCalledWith({ event, id: 1, payload: { any: 1 } });
  });

  it('onNativeAnswer hands over the payload text alone', async () => {
    shell = installFakeShell();
    const handler = vi.fn();
    await BackendApi.onNativeAnswer(handler);
    shell.emit('vantoli:native-answer', 'Tâche mise en pause.');
    expect(handler).toHaveBeenCalledWith('Tâche mise en pause.');
  });

  it('onServiceError listens to both error events with one handler and one unsubscribe', async () => {
    shell = installFakeShell();
    const handler = vi.fn();
    const unsubscribe = await BackendApi.onServiceError(handler);
    expect(shell.callsOf('plugin:event|listen').map((a) => a.event)).toEqual([
      'vantoli:service-error',
      'vantoli:platform-error',
    ]);
    shell.emit('vantoli:service-error', 'Les rappels sont suspendus.');
    shell.emit('vantoli:platform-error', 'Le bureau a échoué.');
    expect(handler.mock.calls).toEqual([['Les rappels sont suspendus.'], ['Le bureau a échoué.']]);

    await unsubscribe();
    expect(shell.listenerCount('vantoli:service-error')).toBe(0);
    expect(shell.listenerCount('vantoli:platform-error')).toBe(0);
  });

  it('onServiceError leaves no listener when the second event cannot be subscribed', async () => {
    shell = installFakeShell();
    shell.refuseListen('vantoli:platform-error');
    const handler = vi.fn();
    await expect(BackendApi.onServiceError(handler)).rejects.toBeDefined();
    expect(shell.listenerCount('vantoli:service-error')).toBe(0);
    shell.emit('vantoli:service-error', 'x');
    expect(handler).not.toHaveBeenCalled();
  });
});
