import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent } from 'react';
import type { Task } from '../core/types';
import { describeCard, type CardNode } from './cardParts';

// A long list is cut into runs of cards. A run far from the screen is one block of plain HTML,
// neither laid out nor painted, that holds each card's parts for assistive technology and the
// keyboard (farCardsHtml): thousands of components and observed targets, or thousands of cards
// laid out, made every view and every click cost seconds. A run near the screen or holding the
// focus is drawn in full.

// A run holds at least MIN cards, then ends at a task chosen by its id (one in CHANCE), or after
// MAX cards: about a dozen cards on average.
const MIN_CARDS_PER_RUN = 4;
const RUN_END_CHANCE = 8;
export const MAX_CARDS_PER_RUN = 24;

// The runs starting within these first cards are drawn in full at once, before anything was
// measured: more than a tall window shows.
export const CARDS_DRAWN_AT_ONCE = 12;

export interface CardRun {
  // The id of the task the run starts with; stays the run's key while that task stays.
  key: string;
  start: number;
  tasks: readonly Task[];
}

// FNV-1a: the same id always gives the same answer.
function hash(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

// Runs start at tasks chosen by their id, not by their place, so that a task added or removed
// changes only its own run: the runs after it keep their tasks and are not drawn again.
export function cardRuns(tasks: readonly Task[]): CardRun[] {
  const runs: CardRun[] = [];
  let current: Task[] = [];
  tasks.forEach((task, index) => {
    const ends =
      current.length >= MAX_CARDS_PER_RUN ||
      (current.length >= MIN_CARDS_PER_RUN && hash(task.id) % RUN_END_CHANCE === 0);
    if (index === 0 || ends) {
      current = [];
      runs.push({ key: task.id, start: index, tasks: current });
    }
    current.push(task);
  });
  return runs;
}

// Two runs show the same thing when they hold the same tasks at the same versions.
export function sameTasks(before: readonly Task[], after: readonly Task[]): boolean {
  if (before.length !== after.length) return false;
  for (let i = 0; i < before.length; i += 1) {
    if (before[i].id !== after[i].id || before[i].version !== after[i].version) return false;
  }
  return true;
}

// Two screens above and below the visible part: a run is full well before it scrolls in, and
// the next card Tab reaches is always drawn.
const NEAR_MARGIN = '200% 0px';

type Listener = (near: boolean) => void;

let observer: IntersectionObserver | null = null;
const listeners = new Map<Element, Listener>();

function sharedObserver(): IntersectionObserver | null {
  if (typeof IntersectionObserver !== 'function') return null;
  if (!observer) {
    observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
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

// The same reach as the observer's margin, read at once: for a run that appears after the list
// was first drawn, so that a run on screen is never shown by its headings for a frame.
function nearNow(element: Element): boolean {
  const box = element.getBoundingClientRect();
  const screen = window.innerHeight;
  return box.bottom >= -2 * screen && box.top <= 3 * screen;
}

// The height each card had when last drawn in full, and the height of a card of each shape, so
// that a far run takes about the room it will take, and the list does not jump when it is drawn
// in full. The room is the run's alone: a height on each far card cost the page a style of its
// own per card (tens of megabytes in a long list).
const taskHeights = new Map<string, number>();
const shapeHeights = new Map<string, number>();

function shapeOf(task: Task): string {
  const top = task.status !== 'done' || task.dueAt !== null;
  return `${task.status === 'done' ? 1 : 0}${top ? 1 : 0}${task.note === '' ? 0 : 1}:${task.subtasks.length}`;
}

function recordHeights(run: Element, tasks: readonly Task[]) {
  const cards = run.children;
  for (let i = 0; i < cards.length && i < tasks.length; i += 1) {
    const height = cards[i].getBoundingClientRect().height;
    if (height <= 0) continue;
    taskHeights.set(tasks[i].id, height);
    shapeHeights.set(shapeOf(tasks[i]), height);
  }
}

// Before any card of that shape was measured: the card's padding and border, its heading and
// actions row, and one row per part it will show.
function estimate(task: Task): string {
  const top = task.status !== 'done' || task.dueAt !== null ? 2 : 0;
  const note = task.note === '' ? 0 : 2.5;
  const steps = task.subtasks.length === 0 ? 0 : 2.2 + task.subtasks.length * 2.75;
  return `calc(${3 + 2.2 + 3.5 + top + note + steps}rem + 2px)`;
}

function roomOf(task: Task): string {
  const known = taskHeights.get(task.id) ?? shapeHeights.get(shapeOf(task));
  return known !== undefined ? `${known}px` : estimate(task);
}

const escapes: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (c) => escapes[c]);

// What a part reads, as one line: its texts in order, the done mark read as "Terminée".
export function readOf(node: CardNode): string {
  if (typeof node === 'string') return node;
  if ('doneMark' in node) return 'Terminée';
  if ('button' in node) return node.name;
  if ('step' in node) return node.step.title;
  return node.children
    .map(readOf)
    .map((text) => text.trim())
    .filter((text) => text !== '')
    .join(' ');
}

const textOf = (node: Extract<CardNode, { tag: string }>) =>
  node.children.filter((child): child is string => typeof child === 'string').join('').trim();

// A part of a card far from the screen, from the card's description (cardParts). The page
// neither lays out nor paints such a run, and WebKit's accessibility tree then loses every text
// of it: each part a reader meets carries its text as its name instead, so that a screen reader
// reads the whole card, near or far, and the elements that only hold a part's texts or group
// parts are left out. The controls come in the same order as in a full card (steps, then
// buttons), which is how a control of a far run is found again once the run is drawn in full.
// They are not form controls: the list's disabled group would restyle every one of them twice
// per action.
function farPartHtml(node: CardNode): string {
  if (typeof node === 'string' || 'doneMark' in node) return '';
  if ('button' in node) return `<span role="button" tabindex="0" aria-label="${escapeHtml(node.name)}"></span>`;
  if ('step' in node) {
    const { step } = node;
    return `<li role="checkbox" tabindex="0" aria-checked="${step.isDone}" aria-label="${escapeHtml(step.title)}"></li>`;
  }
  if (node.tag === 'h2') return headingHtml(node, true);
  if (node.tag === 'p') return `<p aria-label="${escapeHtml(readOf(node))}"></p>`;
  if (node.tag === 'ul') return `<ul>${node.children.map(farPartHtml).join('')}</ul>`;
  return node.children.map(farPartHtml).join('');
}

// The heading holds the title as its text, and is named as it reads: always in a whole far card,
// in a first drawing only where that differs from its text (the done mark's "Terminée").
function headingHtml(node: Extract<CardNode, { tag: string }>, named: boolean): string {
  const text = textOf(node);
  const reads = readOf(node);
  const name = named || reads !== text ? ` aria-label="${escapeHtml(reads)}"` : '';
  return `<h2 id="${escapeHtml(node.id ?? '')}"${name}>${escapeHtml(text)}</h2>`;
}

const isHeading = (node: CardNode): node is Extract<CardNode, { tag: string }> =>
  typeof node === 'object' && 'tag' in node && node.tag === 'h2';

// What a full card holds, in its order, for a run far from the screen.
export function farCardsHtml(tasks: readonly Task[]): string {
  let html = '';
  for (const task of tasks) {
    const { headingId, parts } = describeCard(task);
    html += `<article class="task-card" aria-labelledby="${escapeHtml(headingId)}">${parts.map(farPartHtml).join('')}</article>`;
  }
  return html;
}

// A far run's first drawing: each card's article named by its heading, and its heading alone.
// farCardsHtml follows, a run at a time (whenIdle), so that a long list shows at once and its
// parts reach assistive technology soon after.
export function headingsHtml(tasks: readonly Task[]): string {
  let html = '';
  for (const task of tasks) {
    const { headingId, parts } = describeCard(task);
    html += `<article class="task-card" aria-labelledby="${escapeHtml(headingId)}">${parts
      .filter(isHeading)
      .map((heading) => headingHtml(heading, false))
      .join('')}</article>`;
  }
  return html;
}

// The height a far run takes, for the page to lay it out without looking inside.
export function farRoom(tasks: readonly Task[]): string {
  return `calc(${tasks.map(roomOf).join(' + ')} + ${Math.max(tasks.length - 1, 0)}rem)`;
}

// Jobs run one per task of the page, in the order they were asked for, between the user's own
// events: a click waits for one job at most.
const jobs: Array<() => void> = [];
let pumping = false;

function pump() {
  pumping = false;
  jobs.shift()?.();
  if (jobs.length > 0) {
    pumping = true;
    setTimeout(pump, 0);
  }
}

// Runs `job` later; the answer cancels it.
export function whenIdle(job: () => void): () => void {
  jobs.push(job);
  if (!pumping) {
    pumping = true;
    setTimeout(pump, 0);
  }
  return () => {
    const at = jobs.indexOf(job);
    if (at >= 0) jobs.splice(at, 1);
  };
}

// The controls of a run, in document order: the same list in a far run and in the full one.
export const CONTROLS = 'input, button';
export const FAR_CONTROLS = '[tabindex="0"]';

export interface NearScreen {
  near: boolean;
  ref: (element: HTMLElement | null) => void;
  onFocus: () => void;
  onBlur: (event: FocusEvent<HTMLElement>) => void;
}

// Whether a run is drawn in full: while it is near the screen or holds the focus (a focused
// control is never taken away), and always where the page cannot tell what is near.
// `firstDraw`: the run is part of the list's first drawing, not one that appeared later.
export function useNearScreen(tasks: readonly Task[], start: number, firstDraw: boolean): NearScreen {
  const watched = typeof IntersectionObserver === 'function';
  const [seen, setSeen] = useState(!watched || (firstDraw && start < CARDS_DRAWN_AT_ONCE));
  const [focused, setFocused] = useState(false);
  const elementRef = useRef<HTMLElement | null>(null);
  const tasksRef = useRef(tasks);
  const fullRef = useRef(false);
  // Whether the run appeared after the list's first drawing, as it was when it appeared.
  const lateRef = useRef(watched && !firstDraw);
  const stopRef = useRef<(() => void) | null>(null);

  const ref = useCallback(
    (element: HTMLElement | null) => {
      stopRef.current?.();
      stopRef.current = null;
      elementRef.current = element;
      if (!element || !watched) return;
      stopRef.current = watch(element, (near) => {
        if (!near && fullRef.current) recordHeights(element, tasksRef.current);
        setSeen(near);
      });
    },
    [watched],
  );
  useEffect(() => () => stopRef.current?.(), []);
  useLayoutEffect(() => {
    if (lateRef.current && elementRef.current && nearNow(elementRef.current)) setSeen(true);
    // Only when the run appears: later, the observer tells.
  }, []);

  const near = !watched || seen || focused;
  // The observer reads the run as it was last drawn.
  useLayoutEffect(() => {
    tasksRef.current = tasks;
    fullRef.current = near;
  }, [tasks, near]);
  return {
    near,
    ref,
    onFocus: () => setFocused(true),
    onBlur: (event) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
    },
  };
}
