import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

export const INFOTIP_OPEN_EVENT = 'vantoli:infotip-open';
const HOVER_OPEN_DELAY_MS = 350;
const HOVER_CLOSE_DELAY_MS = 300;
// Distance the bubble keeps from the right edge of the visible page.
const EDGE_MARGIN_PX = 8;

export interface InfoTipProps {
  id: string;
  label: string;
  children?: ReactNode;
}

interface Flags {
  hoverOpen: boolean;
  focused: boolean;
  pinned: boolean;
  dismissed: boolean;
}

const isVisible = (f: Flags) => (f.hoverOpen || f.focused || f.pinned) && !f.dismissed;

export function InfoTip({ id, label, children }: InfoTipProps) {
  const [flags, setFlags] = useState<Flags>({ hoverOpen: false, focused: false, pinned: false, dismissed: false });
  const [shift, setShift] = useState(0);
  const wrapRef = useRef<HTMLSpanElement>(null);
  const bubbleRef = useRef<HTMLSpanElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const visible = isVisible(flags);

  const update = useCallback((change: (f: Flags) => Partial<Flags>) => {
    setFlags((f) => ({ ...f, ...change(f) }));
  }, []);

  const cancelDelay = useCallback(() => {
    if (timer.current !== undefined) clearTimeout(timer.current);
    timer.current = undefined;
  }, []);

  const later = (delay: number, change: Partial<Flags>) => {
    cancelDelay();
    timer.current = setTimeout(() => {
      timer.current = undefined;
      update(() => change);
    }, delay);
  };

  // For the tip's whole life: Escape drops the hover state, and closes an open tip.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      cancelDelay();
      update((f) => (isVisible(f) ? { hoverOpen: false, dismissed: true, pinned: false } : { hoverOpen: false }));
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      cancelDelay();
    };
  }, [cancelDelay, update]);

  // Only while visible: announce the opening, and close on outside presses or another tip.
  useEffect(() => {
    if (!visible) return;
    window.dispatchEvent(new CustomEvent(INFOTIP_OPEN_EVENT, { detail: id }));
    const onPointerDown = (event: PointerEvent) => {
      if (!wrapRef.current?.contains(event.target as Node)) update(() => ({ pinned: false }));
    };
    const onOtherTip = (event: Event) => {
      if ((event as CustomEvent).detail !== id) update(() => ({ pinned: false, hoverOpen: false, dismissed: true }));
    };
    document.addEventListener('pointerdown', onPointerDown);
    window.addEventListener(INFOTIP_OPEN_EVENT, onOtherTip);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      window.removeEventListener(INFOTIP_OPEN_EVENT, onOtherTip);
    };
  }, [visible, id, update]);

  // Keeps the bubble inside the visible width of the page.
  useLayoutEffect(() => {
    if (!visible) return;
    const place = () => {
      const bubble = bubbleRef.current;
      if (!bubble) return;
      const limit = document.documentElement.clientWidth - EDGE_MARGIN_PX;
      const overflow = bubble.getBoundingClientRect().right - limit;
      setShift((current) => Math.max(0, current + overflow));
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [visible]);

  return (
    <span
      ref={wrapRef}
      className="info-wrap"
      onPointerEnter={() => later(HOVER_OPEN_DELAY_MS, { hoverOpen: true, dismissed: false })}
      onPointerLeave={() => later(HOVER_CLOSE_DELAY_MS, { hoverOpen: false })}
    >
      <button
        type="button"
        className="info-tip"
        aria-label={`i, aide : ${label}`}
        aria-describedby={id}
        data-pinned={flags.pinned ? 'true' : undefined}
        onFocus={() => update(() => ({ focused: true, dismissed: false }))}
        onBlur={() => update(() => ({ focused: false, pinned: false }))}
        onClick={() => update((f) => ({ dismissed: f.pinned, pinned: !f.pinned }))}
      >
        <span aria-hidden="true">i</span>
      </button>
      <span
        ref={bubbleRef}
        className="info-bubble"
        role="tooltip"
        id={id}
        hidden={!visible}
        style={shift > 0 ? { left: `${-shift}px` } : undefined}
        onClick={() => update(() => ({ pinned: false, dismissed: true }))}
      >
        {children}
      </span>
    </span>
  );
}
