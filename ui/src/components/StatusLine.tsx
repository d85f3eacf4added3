import { useEffect, useRef } from 'react';
import { speak } from '../bridge/speak';

export interface StatusLineProps {
  text: string;
  // Changes with every announcement, so that the same text twice is said twice.
  count?: number;
  id?: string;
  className?: string;
}

// A status line that assistive technology hears: WebKit tells it of a status region only when a
// paragraph is added inside, so each new text comes as a new paragraph; and since no reader
// speaks WebKitGTK's status regions, each new text is also said through the shell. The text
// there at first is not said, as a region's first content is not.
// Says each new text (or the same one again under a new count) after the first.
export function useSpoken(text: string, count?: number): void {
  const first = useRef<{ text: string; count?: number } | null>({ text, count });
  useEffect(() => {
    if (first.current !== null && first.current.text === text && first.current.count === count) return;
    first.current = null;
    speak(text);
  }, [text, count]);
}

// An alert's text, said through the shell as it appears and each time it changes: like the
// status regions, WebKitGTK's alerts reach no reader.
export function useSpokenAlert(text: string): void {
  useEffect(() => {
    speak(text);
  }, [text]);
}

export function StatusLine({ text, count, id, className }: StatusLineProps) {
  useSpoken(text, count);
  return (
    <div id={id} role="status" className={className}>
      <p key={count ?? text}>{text}</p>
    </div>
  );
}
