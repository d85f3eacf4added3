import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode, type SyntheticEvent } from 'react';
import { flushSync } from 'react-dom';
import type { Task } from '../core/types';
import { focusInView } from '../page/page';
import { CONTROLS, FAR_CONTROLS, cardRuns, farCardsHtml, farRoom, headingsHtml, sameTasks, useNearScreen, whenIdle } from './nearScreen';
import type { ListView } from './tasksForView';

const emptyTexts: Record<ListView, { heading: string; line: string }> = {
  done: { heading: 'Les tâches terminées apparaîtront ici.', line: 'Tu peux les rouvrir si tu en as besoin.' },
  upcoming: { heading: 'Aucune tâche à venir.', line: 'Ajoute une tâche quand tu le souhaites.' },
  all: { heading: 'Ta liste est disponible.', line: 'Ajoute une tâche quand tu le souhaites.' },
  today: { heading: 'Ta liste est disponible.', line: 'Ajoute une tâche quand tu le souhaites.' },
};

export interface TaskListSectionProps {
  view: ListView;
  // Accessible name of the section: the view's label.
  label: string;
  // The view's tasks as tasksForView gives them.
  tasks: readonly Task[];
  renderCard: (task: Task) => ReactNode;
  // A task shown elsewhere on the page (the one just added); left out after the emptiness test.
  hiddenTaskId?: string | null;
  // An action is running: every control of every card is disabled.
  busy?: boolean;
}

interface CardRunProps {
  tasks: readonly Task[];
  start: number;
  firstDraw: boolean;
  renderCard: (task: Task) => ReactNode;
}

// A run of cards, drawn in full near the screen and for assistive technology only further away
// (by its headings at first, with every part soon after).
// A control of a far run that takes the focus or a click (the keyboard, a screen reader's own
// action) has the run drawn in full, and the same control of the full run then takes it.
const CardRun = memo(
  function CardRun({ tasks, start, firstDraw, renderCard }: CardRunProps) {
    const place = useNearScreen(tasks, start, firstDraw);
    const [whole, setWhole] = useState(false);
    // What a far run shows, made in a layout effect and handed to the page at once: the HTML is
    // not kept, so it goes with the next young collection instead of living as long as the run.
    const far = place.near ? null : whole ? 'whole' : 'headings';
    const room = useMemo(() => (far ? farRoom(tasks) : ''), [far, tasks]);
    useEffect(() => {
      if (place.near || whole) return undefined;
      return whenIdle(() => flushSync(() => setWhole(true)));
    }, [place.near, whole]);
    const elementRef = useRef<HTMLDivElement | null>(null);
    const pending = useRef<{ index: number; click: boolean } | null>(null);
    const placeRef = place.ref;
    const ref = useCallback(
      (element: HTMLDivElement | null) => {
        // A far run that leaves the page lets its cards go at once: they were made from HTML,
        // so no script holds them, while the run's own element waits for a full collection.
        const left = elementRef.current;
        if (left && left !== element && left.classList.contains('far')) left.replaceChildren();
        elementRef.current = element;
        placeRef(element);
      },
      [placeRef],
    );
    useLayoutEffect(() => {
      const element = elementRef.current;
      if (!far || !element) return;
      element.innerHTML = far === 'whole' ? farCardsHtml(tasks) : headingsHtml(tasks);
    }, [far, tasks]);
    useLayoutEffect(() => {
      const wanted = pending.current;
      if (!wanted || far || !elementRef.current) return;
      pending.current = null;
      const control = elementRef.current.querySelectorAll<HTMLElement>(CONTROLS)[wanted.index];
      if (!control) return;
      focusInView(control);
      if (wanted.click) control.click();
    });
    const fromFar = (click: boolean) => (event: SyntheticEvent<HTMLDivElement>) => {
      const control = event.target instanceof Element ? event.target.closest(FAR_CONTROLS) : null;
      if (!control) return;
      pending.current = { index: Array.from(event.currentTarget.querySelectorAll(FAR_CONTROLS)).indexOf(control), click };
      place.onFocus();
    };
    if (far) {
      // The page lays a far run out by the room it keeps, without styling what it holds; the run
      // keeps that room too when the page lays it out for a frame, before it is drawn in full
      // (near the screen, or holding the focus), so that what follows it does not move.
      return (
        <div
          key="far"
          className="card-run far"
          ref={ref}
          style={{ containIntrinsicSize: `auto ${room}`, minHeight: room }}
          onFocus={fromFar(false)}
          onClick={fromFar(true)}
        />
      );
    }
    return (
      <div key="near" className="card-run" ref={ref} onFocus={place.onFocus} onBlur={place.onBlur}>
        {tasks.map(renderCard)}
      </div>
    );
  },
  (before, after) => sameTasks(before.tasks, after.tasks) && before.renderCard === after.renderCard,
);

// The busy state reaches the cards through one disabled group around them, so that it costs
// one attribute instead of a new render of every card; the group has no role of its own.
export const TaskListSection = memo(function TaskListSection({
  view,
  label,
  tasks,
  renderCard,
  hiddenTaskId = null,
  busy = false,
}: TaskListSectionProps) {
  const empty = emptyTexts[view];
  const runs = useMemo(() => cardRuns(tasks.filter((task) => task.id !== hiddenTaskId)), [tasks, hiddenTaskId]);
  // The runs of a view's first drawing start from what is at the top; a run that appears later
  // (a task added, another removed) looks where it is at once.
  const drawnView = useRef<ListView | null>(null);
  const firstDraw = drawnView.current !== view;
  useEffect(() => {
    drawnView.current = view;
  }, [view]);
  return (
    <section className="task-list" aria-label={label}>
      {tasks.length === 0 ? (
        <div className="empty-state">
          <h2>{empty.heading}</h2>
          <p>{empty.line}</p>
        </div>
      ) : (
        runs.length > 0 && (
          <fieldset className="card-group" role="none" disabled={busy}>
            {runs.map((run) => (
              <CardRun key={run.key} tasks={run.tasks} start={run.start} firstDraw={firstDraw} renderCard={renderCard} />
            ))}
          </fieldset>
        )
      )}
    </section>
  );
});
