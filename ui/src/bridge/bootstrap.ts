import type { Unsubscribe } from './bridge';

export const FALLBACK_ERROR_TEXT = 'L’action n’a pas abouti. Réessaie dans un instant.';

// The core rejects with one French sentence; the bridge itself fails with error objects.
export function errorText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return FALLBACK_ERROR_TEXT;
}

export interface Subscriptions {
  // Wraps an event handler so that it does nothing once the interface is gone.
  guard<A extends unknown[]>(handler: (...args: A) => void): (...args: A) => void;
  // Keeps the unsubscribe function of a subscription, or runs it at once when the
  // subscription resolves after stop(); a failed subscription is ignored.
  add(subscription: Promise<Unsubscribe>): void;
  isAlive(): boolean;
  stop(): void;
}

export function createSubscriptions(): Subscriptions {
  let alive = true;
  const unsubscribes: Unsubscribe[] = [];
  const release = (unsubscribe: Unsubscribe) => {
    unsubscribe().catch(() => undefined);
  };
  return {
    guard:
      (handler) =>
      (...args) => {
        if (alive) handler(...args);
      },
    add: (subscription) => {
      subscription.then(
        (unsubscribe) => {
          if (alive) unsubscribes.push(unsubscribe);
          else release(unsubscribe);
        },
        () => undefined,
      );
    },
    isAlive: () => alive,
    stop: () => {
      alive = false;
      for (const unsubscribe of unsubscribes.splice(0)) release(unsubscribe);
    },
  };
}
