import { inShell, invokeCommand } from '../bridge/bridge';
import { speak } from '../bridge/speak';

// Focus as a screen reader follows it in WebKitGTK, not only as the page holds it.

// Orca 48 handles a focus up to about half a second behind the page's events (Orca 43 an
// activation, up to about 0.7 s).
export const READER_LAG_MS = 1000;

let dialogClosing = false;

// Gives a heading the focus with the caret at its start, and says it: Orca 43 ignores a
// heading taking the focus, says nothing and would stay on the control that had it, gone from
// the page after a dialog; it follows the caret, and its browse keys then start from the
// heading. Just after a dialog the caret waits (see below).
export function focusHeading(heading: HTMLElement): void {
  heading.focus();
  if (!dialogClosing) window.getSelection()?.collapse(heading, 0);
  speak(heading.textContent ?? '', { heading: true });
}

const isHeading = (element: Element | null): element is HTMLElement =>
  element instanceof HTMLElement && /^H[1-6]$/.test(element.tagName);

// Called as a modal dialog leaves the page, before its owner puts the focus back. When a
// heading takes it, neither reader would leave the dialog and browse keys such as `h` would do
// nothing. Orca 48 stays in the focus mode of the dialog's field unless, when it handles the
// heading's focus, the caret is outside the heading; Orca 43 keeps the dialog as its active
// window until a window activates, then follows the page's focus and caret. So the shell has
// the window activated again, and the heading takes the focus and the caret anew once both
// readers are through.
export function refocusReaderAfterDialog(): void {
  if (!inShell()) return;
  dialogClosing = true;
  // The owner's own effects (a view's heading taking the focus) run first.
  window.setTimeout(() => {
    dialogClosing = false;
    const heading = document.activeElement;
    if (!isHeading(heading)) return;
    invokeCommand('plugin:screen-reader|refocus', {}).then(
      () =>
        window.setTimeout(() => {
          if (document.activeElement !== heading) return;
          // Taken again, for Orca 43 to hand the page's events to its web script once more
          // (the activation gave them to the window's).
          heading.blur();
          heading.focus({ preventScroll: true });
          window.getSelection()?.collapse(heading, 0);
        }, READER_LAG_MS),
      () => undefined,
    );
  }, 0);
}
