import { createContext, useCallback, useContext, useEffect, useRef, useState, type FocusEvent } from 'react';
import type { Task } from '../core/types';

// A list card far from the screen draws only its heading. A full card is some thirty elements,
// and WebKit restyles every element of the page when a modal dialog opens or the busy state
// changes, so a list of thousands of full cards made every click cost seconds. The article and
// its heading stay for every task, so each one keeps its role, its name and its title in the page.

export interface CardPlacement {
  // The card may draw only its heading while it is far from the screen.
  lazy: boolean;
  // Drawn in full at once, before anything was measured (the top of a list).
  nearAtFirst: boolean;
}

// Outside a list (focus view, daily review, the task just added) every card is drawn in full.
export const CardPlacementContext = createContext<CardPlacement>({ lazy: false, nearAtFirst: true });

// Constant values, so that a card moving within the list does not draw again for nothing.
export const placementAtTop: CardPlacement = { lazy: true, nearAtFirst: true };
export const placementFurther: CardPlacement = { lazy: true, nearAtFirst: false };

// The cards drawn in full at once at the top of a list: more than a tall window shows.
export const CARDS_DRAWN_AT_ONCE = 12;

// Two screens above and below the visible part: a card is full well before it scrolls in,
// and the next card Tab reaches is always drawn.
const NEAR_MARGIN = '200% 0px';

type Listener = (near: boolean, height: number) => void;

let observer: IntersectionObserver | null = null;
const listeners = new Map<Element, Listener>();

function sharedObserver(): IntersectionObserver | null {
  if (typeof IntersectionObserver !== 'function') return null;
  if (!observer) {
    observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting, entry.boundingClientRect.height);
      },
      { rootMargin: NEAR_MARGIN },
    );
  }
  return observer;
}

function watch(element: Element, listener: Listener): () => void {
  const shared = sharedObserver();
  if (!shared) return () => undefined;
  listeners.set(element, listener);
  shared.observe(element);
  return () => {
    shared.unobserve(element);
    listeners.delete(element);
  };
}

// The height a full card of this shape last had, so that a card drawn only by its heading takes
// about the room it will take, and the list does not jump when it is drawn in full.
const shapeHeights = new Map<string, number>();

function shapeOf(task: Task): string {
  const top = task.status !== 'done' || task.dueAt !== null;
  return `${task.status === 'done' ? 1 : 0}${top ? 1 : 0}${task.note === '' ? 0 : 1}:${task.subtasks.length}`;
}

// Before any card of that shape was measured: the card's padding and border, its heading and
// actions row, and one row per part it will show.
function estimate(task: Task): string {
  const top = task.status !== 'done' || task.dueAt !== null ? 2 : 0;
  const note = task.note === '' ? 0 : 2.5;
  const steps = task.subtasks.length === 0 ? 0 : 2.2 + task.subtasks.length * 2.75;
  return `calc(${3 + 2.2 + 3.5 + top + note + steps}rem + 2px)`;
}

export interface NearScreen {
  near: boolean;
  // Room kept by a card drawn only by its heading.
  minHeight: string | undefined;
  ref: (element: HTMLElement | null) => void;
  onFocus: () => void;
  onBlur: (event: FocusEvent<HTMLElement>) => void;
}

// Whether a card is drawn in full: always outside a list; in a list while it is near the screen
// or holds the focus (a focused control is never taken away).
export function useNearScreen(task: Task): NearScreen {
  const placement = useContext(CardPlacementContext);
  const watched = placement.lazy && typeof IntersectionObserver === 'function';
  const [seen, setSeen] = useState(!watched || placement.nearAtFirst);
  const [focused, setFocused] = useState(false);
  const heightRef = useRef<number | null>(null);
  const shape = shapeOf(task);
  const shapeRef = useRef(shape);
  shapeRef.current = shape;
  const stopRef = useRef<(() => void) | null>(null);
  const fullRef = useRef(false);

  const ref = useCallback(
    (element: HTMLElement | null) => {
      stopRef.current?.();
      stopRef.current = null;
      if (!element || !watched) return;
      stopRef.current = watch(element, (near, height) => {
        if (fullRef.current && height > 0) {
          heightRef.current = height;
          shapeHeights.set(shapeRef.current, height);
        }
        setSeen(near);
      });
    },
    [watched],
  );
  useEffect(() => () => stopRef.current?.(), []);

  const near = !watched || seen || focused;
  fullRef.current = near;
  const known = heightRef.current ?? shapeHeights.get(shape);
  return {
    near,
    minHeight: near ? undefined : known !== undefined ? `${known}px` : estimate(task),
    ref,
    onFocus: () => setFocused(true),
    onBlur: (event) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
    },
  };
}
