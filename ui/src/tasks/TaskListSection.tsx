import { memo, useMemo, type ReactNode } from 'react';
import type { Task } from '../core/types';
import { CARDS_DRAWN_AT_ONCE, CardPlacementContext, placementAtTop, placementFurther } from './nearScreen';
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
  const cards = useMemo(
    () =>
      tasks
        .filter((task) => task.id !== hiddenTaskId)
        .map((task, index) => (
          <CardPlacementContext.Provider
            key={task.id}
            value={index < CARDS_DRAWN_AT_ONCE ? placementAtTop : placementFurther}
          >
            {renderCard(task)}
          </CardPlacementContext.Provider>
        )),
    [tasks, hiddenTaskId, renderCard],
  );
  return (
    <section className="task-list" aria-label={label}>
      {tasks.length === 0 ? (
        <div className="empty-state">
          <h2>{empty.heading}</h2>
          <p>{empty.line}</p>
        </div>
      ) : (
        cards.length > 0 && (
          <fieldset className="card-group" role="none" disabled={busy}>
            {cards}
          </fieldset>
        )
      )}
    </section>
  );
});
