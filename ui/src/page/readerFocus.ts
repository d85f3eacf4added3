import { speak } from '../bridge/speak';

// Focus as a screen reader follows it in WebKitGTK, not only as the page holds it.

// Gives a heading the focus with the caret at its start, and says it: Orca 43 ignores a
// heading taking the focus, says nothing and would stay on the control that had it, gone from
// the page after a dialog; it follows the caret, and its browse keys then start from the
// heading.
export function focusHeading(heading: HTMLElement): void {
  heading.focus();
  window.getSelection()?.collapse(heading, 0);
  speak(heading.textContent ?? '', { heading: true });
}
