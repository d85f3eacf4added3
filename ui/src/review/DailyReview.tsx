import { Fragment, type ReactNode } from 'react';
import type { Task } from '../core/types';
import { tasksForView } from '../tasks/tasksForView';

export interface DailyReviewProps {
  tasks: readonly Task[];
  now: number;
  card: (task: Task) => ReactNode;
}

function startOfLocalDay(time: number): number {
  const midnight = new Date(time);
  midnight.setHours(0, 0, 0, 0);
  return midnight.getTime();
}

export function finishedToday(tasks: readonly Task[], now: number): Task[] {
  const midnight = startOfLocalDay(now);
  return tasksForView(tasks, 'done', now).filter((task) => task.completedAt !== null && task.completedAt >= midnight);
}

// Whatever their due date, in snapshot order: the review shows the open work, it does not sort it.
export function stillOpen(tasks: readonly Task[]): Task[] {
  return tasks.filter((task) => task.status !== 'done');
}

function ReviewSection({
  id,
  title,
  tasks,
  empty,
  card,
}: {
  id: string;
  title: string;
  tasks: readonly Task[];
  empty: string;
  card: (task: Task) => ReactNode;
}) {
  return (
    <section aria-labelledby={id}>
      <h2 id={id}>
        {title}
        <span className="count-label">{tasks.length}</span>
      </h2>
      {tasks.length === 0 ? (
        <p className="muted">{empty}</p>
      ) : (
        <div className="task-list">
          {tasks.map((task) => (
            <Fragment key={task.id}>{card(task)}</Fragment>
          ))}
        </div>
      )}
    </section>
  );
}

// No score and no judgement: what was finished since local midnight, and what is still open.
export function DailyReview({ tasks, now, card }: DailyReviewProps) {
  return (
    <div className="daily-review">
      <div className="review-intro">
        <p>Voici où en sont tes tâches. Ce qui reste ouvert peut attendre ou être repris quand tu le souhaites.</p>
      </div>
      <ReviewSection
        id="finished-today"
        title="Terminées aujourd'hui "
        tasks={finishedToday(tasks, now)}
        empty="Aucune tâche terminée aujourd'hui."
        card={card}
      />
      <ReviewSection
        id="still-open"
        title="Encore ouvertes "
        tasks={stillOpen(tasks)}
        empty="Aucune tâche ouverte."
        card={card}
      />
    </div>
  );
}
