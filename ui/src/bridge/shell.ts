// The globals that the desktop shell's user script defines on our own pages.
// Nothing else in the interface names them.

export interface ShellInternals {
  // A call given up through `signal` rejects with its reason; its answer is dropped unread.
  invoke(cmd: string, args?: object | Uint8Array | ArrayBuffer, options?: { signal?: AbortSignal }): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
}

export interface ShellEventInternals {
  unregisterListener(event: string, eventId: number): void;
}

declare global {
  interface Window {
    __VANTOLI_INTERNALS__?: ShellInternals;
    __VANTOLI_EVENT_INTERNALS__?: ShellEventInternals;
    __VANTOLI_IN_SHELL__?: boolean;
  }
}

// Unchecked on purpose: outside the shell the access fails, and callers turn that failure
// into a rejection.
export function shellInternals(): ShellInternals {
  return window.__VANTOLI_INTERNALS__ as ShellInternals;
}

export function shellEventInternals(): ShellEventInternals {
  return window.__VANTOLI_EVENT_INTERNALS__ as ShellEventInternals;
}

export function shellFlag(): boolean {
  return window.__VANTOLI_IN_SHELL__ === true;
}
