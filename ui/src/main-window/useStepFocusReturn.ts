import { useCallback, useEffect, useRef } from 'react';
import { focusInView } from '../page/page';

// A step's box is disabled while its tick is saved, and WebKit then drops the focus to the
// page body: once the answer is drawn and the box usable again, the focus goes back to it,
// unless the user has meanwhile put it somewhere else. Returns the function to call as a tick
// starts, while the box still has the focus.
export function useStepFocusReturn(busy: boolean): () => void {
  const ticked = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const box = ticked.current;
    if (busy || box === null) return;
    ticked.current = null;
    const active = document.activeElement;
    if (active !== null && active !== document.body && active !== box) return;
    if (box.isConnected && !box.matches(':disabled')) focusInView(box);
  }, [busy]);
  return useCallback(() => {
    const active = document.activeElement;
    ticked.current = active instanceof HTMLInputElement && active.type === 'checkbox' ? active : null;
  }, []);
}
