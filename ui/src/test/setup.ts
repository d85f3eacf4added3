import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

process.env.TZ = 'Europe/Paris';

// The machines running these tests are shared: a render that waits for the fake shell's answer
// may take longer than the library's one second under load without being wrong.
configure({ asyncUtilTimeout: 5_000 });

// jsdom knows the dialog element but not its modal behaviour: a small stand-in that keeps
// the open attribute and the close event, enough for focus and close handling.
if (typeof HTMLDialogElement !== 'undefined') {
  const proto = HTMLDialogElement.prototype as HTMLDialogElement & Record<string, unknown>;
  if (typeof proto.showModal !== 'function' || !('__vantoliStub' in proto)) {
    Object.defineProperty(proto, '__vantoliStub', { value: true });
    proto.showModal = function showModal(this: HTMLDialogElement) {
      this.setAttribute('open', '');
    };
    proto.show = function show(this: HTMLDialogElement) {
      this.setAttribute('open', '');
    };
    proto.close = function close(this: HTMLDialogElement, value?: string) {
      if (!this.hasAttribute('open')) return;
      this.removeAttribute('open');
      if (value !== undefined) this.returnValue = value;
      this.dispatchEvent(new Event('close'));
    };
  }
}

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('data-dyslexia');
  document.documentElement.removeAttribute('data-layout');
  document.documentElement.removeAttribute('style');
  try {
    window.localStorage.clear();
  } catch {
    // storage may be unavailable in a test that removes it
  }
});
