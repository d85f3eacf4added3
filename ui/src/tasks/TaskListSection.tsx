import { memo, useEffect, useMemo, useRef, type ReactNode } from 'react';
import type { Task } from '../core/types';
import { cardRuns, headingsHtml, sameTasks, useNearScreen } from './nearScreen';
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

// A run of cards, drawn in full near the screen and by its headings only further away.
const CardRun = memo(
  function CardRun({ tasks, start, firstDraw, renderCard }: CardRunProps) {
    const place = useNearScreen(tasks, start, firstDraw);
    const headings = useMemo(() => (place.near ? null : headingsHtml(tasks)), [place.near, tasks]);
    if (headings) {
      // The page lays a far run out by the room it keeps, without styling what it holds.
      return (
        <div
          key="far"
          className="card-run far"
          ref={place.ref}
          style={{ containIntrinsicSize: `auto ${headings.room}` }}
          dangerouslySetInnerHTML={{ __html: headings.html }}
        />
      );
    }
    return (
      <div key="near" className="card-run" ref={place.ref} onFocus={place.onFocus} onBlur={place.onBlur}>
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
