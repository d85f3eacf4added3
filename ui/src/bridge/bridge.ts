import type { ShellEvent } from '../core/types';
import { shellEventInternals, shellFlag, shellInternals } from './shell';

export type Unsubscribe = () => Promise<void>;

export async function invokeCommand<T = unknown>(name: string, args: object = {}, signal?: AbortSignal): Promise<T> {
  return (await shellInternals().invoke(name, args, signal ? { signal } : undefined)) as T;
}

export async function unlistenEvent(name: string, eventId: number): Promise<void> {
  shellEventInternals().unregisterListener(name, eventId);
  await invokeCommand('plugin:event|unlisten', { event: name, eventId });
}

export async function listenEvent<T = unknown>(
  name: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<Unsubscribe> {
  const callback = shellInternals().transformCallback((event) => handler(event as ShellEvent<T>), false);
  const eventId = await invokeCommand<number>('plugin:event|listen', {
    event: name,
    target: { kind: 'Any' },
    handler: callback,
  });
  return () => unlistenEvent(name, eventId);
}

export function inShell(): boolean {
  return shellFlag();
}
