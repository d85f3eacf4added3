import { describe, expect, it, vi } from 'vitest';
import { createSubscriptions, errorText } from './bootstrap';

describe('errorText', () => {
  const fallback = 'L’action n’a pas abouti. Réessaie dans un instant.';
  it.each([
    ['a text', 'La tâche a changé entre-temps.', 'La tâche a changé entre-temps.'],
    ['an empty text', '', ''],
    ['an error object', new TypeError('internals missing'), 'internals missing'],
    ['null', null, fallback],
    ['undefined', undefined, fallback],
    ['a number', 42, fallback],
    ['a plain object', { message: 'not an error' }, fallback],
  ])('of %s', (_name, failure, expected) => {
    expect(errorText(failure)).toBe(expected);
  });
});

describe('createSubscriptions', () => {
  it('keeps resolved subscriptions and releases them all on stop', async () => {
    const subs = createSubscriptions();
    const first = vi.fn(async () => undefined);
    const second = vi.fn(async () => undefined);
    subs.add(Promise.resolve(first));
    subs.add(Promise.resolve(second));
    await Promise.resolve();
    expect(first).not.toHaveBeenCalled();
    subs.stop();
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);
  });

  it('releases at once a subscription that resolves after stop', async () => {
    const subs = createSubscriptions();
    let resolve: (u: () => Promise<void>) => void = () => undefined;
    subs.add(new Promise((r) => (resolve = r)));
    subs.stop();
    const late = vi.fn(async () => undefined);
    resolve(late);
    await vi.waitFor(() => expect(late).toHaveBeenCalledTimes(1));
  });

  it('ignores a failed subscription and silences handlers after stop', async () => {
    const subs = createSubscriptions();
    subs.add(Promise.reject(new Error('refused')));
    const handler = vi.fn();
    const guarded = subs.guard(handler);
    guarded('a');
    subs.stop();
    guarded('b');
    expect(handler.mock.calls).toEqual([['a']]);
    expect(subs.isAlive()).toBe(false);
  });
});
