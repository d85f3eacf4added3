import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeBridge';
import { inShell, invokeCommand, listenEvent, unlistenEvent } from './bridge';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

describe('outside the shell', () => {
  it('rejects command calls instead of throwing', async () => {
    const call = invokeCommand('get_snapshot');
    await expect(call).rejects.toBeInstanceOf(TypeError);
  });

  it('fails subscriptions as rejections', async () => {
    await expect(listenEvent('vantoli:changed', () => undefined)).rejects.toBeInstanceOf(TypeError);
  });

  it('reports not being in the shell', () => {
    expect(inShell()).toBe(false);
  });
});

describe('inside the shell', () => {
  it('reports the shell flag', () => {
    shell = installFakeShell();
    expect(inShell()).toBe(true);
  });

  it('sends an empty argument object when none is given', async () => {
    shell = installFakeShell();
    await invokeCommand('platform_status');
    expect(shell.calls).toEqual([{ cmd: 'platform_status', args: {} }]);
  });

  it('passes the rejection value through unchanged', async () => {
    shell = installFakeShell();
    shell.fail('get_snapshot', 'La base locale est indisponible.');
    await expect(invokeCommand('get_snapshot')).rejects.toBe('La base locale est indisponible.');
  });

  it('listens with any target and a kept callback, and unlistens page side first', async () => {
    shell = installFakeShell();
    const handler = vi.fn();
    const unsubscribe = await listenEvent('vantoli:changed', handler);
    const [listen] = shell.callsOf('plugin:event|listen');
    expect(listen).toEqual({ event: 'vantoli:changed', target: { kind: 'Any' }, handler: expect.any(Number) });

    shell.emit('vantoli:changed', null);
    shell.emit('vantoli:changed', null);
    expect(handler).toHaveBeenCalledTimes(2);
    expect(handler).toHaveBeenLastCalledWith({ event: 'vantoli:changed', id: 1, payload: null });

    await unsubscribe();
    expect(shell.callsOf('plugin:event|unlisten')).toEqual([{ event: 'vantoli:changed', eventId: 1 }]);
    expect(shell.listenerCount('vantoli:changed')).toBe(0);
  });

  it('forgets the listener page side even when the unlisten call fails', async () => {
    shell = installFakeShell();
    const unregister = vi.spyOn(window.__VANTOLI_EVENT_INTERNALS__!, 'unregisterListener');
    shell.fail('plugin:event|unlisten', 'Command plugin:event|unlisten failed');
    await expect(unlistenEvent('vantoli:reminder', 7)).rejects.toBe('Command plugin:event|unlisten failed');
    expect(unregister).toHaveBeenCalledWith('vantoli:reminder', 7);
  });
});
