// Bounded waiting: every wait of the end-to-end tests ends, with a message saying what did
// not happen.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 10000, interval = 50, what = "a condition" } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value !== undefined && value !== null && value !== false) {
        return value;
      }
    } catch (error) {
      last = error;
    }
    if (Date.now() >= deadline) {
      const reason = last ? ` (last error: ${last.message ?? last})` : "";
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${reason}`);
    }
    await sleep(interval);
  }
}

// Resolves with the promise's value, or rejects once `timeout` ms have passed.
export function within(promise, timeout, what) {
  let timer;
  return Promise.race([
    promise.finally(() => clearTimeout(timer)),
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`timed out after ${timeout} ms: ${what}`)), timeout);
    }),
  ]);
}
