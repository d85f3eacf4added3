import { inShell, invokeCommand } from './bridge';

// Has the screen reader say a text through the shell: WebKitGTK's live regions reach no
// reader, so the status regions stay for the tree while the words go this way. Outside the
// shell, or when the shell refuses, nothing more is said: the region still holds the text.
//
// A reader cuts what it is saying for each new text: what is asked together (an action's
// result and the heading that then takes the focus) goes as one text, in the order asked.
export const GATHER_MS = 120;

// Headings go after the rest: the result of an action, then where the user now is.
let pending: { text: string; heading: boolean }[] = [];
let timer: ReturnType<typeof setTimeout> | null = null;

function flush(): void {
  timer = null;
  const text = [...pending.filter((one) => !one.heading), ...pending.filter((one) => one.heading)]
    .map((one) => one.text)
    .join(' ');
  pending = [];
  invokeCommand('plugin:screen-reader|announce', { text }).catch(() => undefined);
}

export function speak(text: string, { heading = false }: { heading?: boolean } = {}): void {
  const words = text.trim();
  if (words === '' || !inShell()) return;
  // A text asked twice in one change (a heading taken by a closing dialog and then by the view,
  // a result in the window's region and in the view's own line) is said once.
  if (pending.some((one) => one.text === words)) return;
  pending.push({ text: words, heading });
  timer ??= setTimeout(flush, GATHER_MS);
}
