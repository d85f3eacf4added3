import { memo } from 'react';
import { formatCompletedAt, formatDue, statusLabels } from '../components/format';
import type { Task, TransitionAction } from '../core/types';
import { SubtaskList } from './SubtaskList';

export interface TaskCardProps {
  task: Task;
  // Cards in a list leave it out: the list disables them all at once (TaskListSection).
  busy?: boolean;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
  onTransition: (task: Task, action: TransitionAction) => void;
  onCheck: (id: string, isDone: boolean) => void;
}

function DoneCheck() {
  return (
    <svg className="done-check" viewBox="0 0 16 16" role="img" aria-label="Terminée" focusable="false">
      <path d="M3 8.5 6.5 12 13 4.5" />
    </svg>
  );
}

// Every change of a task moves its version on, so a card with the same id and version shows
// the same thing: a new snapshot draws again only the cards whose task changed.
function sameCard(before: TaskCardProps, after: TaskCardProps): boolean {
  return (
    before.task.id === after.task.id &&
    before.task.version === after.task.version &&
    before.busy === after.busy &&
    before.onEdit === after.onEdit &&
    before.onDelete === after.onDelete &&
    before.onTransition === after.onTransition &&
    before.onCheck === after.onCheck
  );
}

export const TaskCard = memo(function TaskCard({
  task,
  busy = false,
  onEdit,
  onDelete,
  onTransition,
  onCheck,
}: TaskCardProps) {
  const open = task.status !== 'done';
  const headingId = `task-${task.id}`;
  const named = (text: string) => `${text} : ${task.title}`;
  const action = (text: string, run: () => void, className?: string) => (
    <button type="button" className={className} disabled={busy} aria-label={named(text)} onClick={run}>
      {text}
    </button>
  );
  return (
    <article className="task-card" aria-labelledby={headingId}>
      {(open || task.dueAt !== null) && (
        // A paragraph: WebKit's accessibility tree drops the text of a flex row of spans in a div.
        <p className="task-card-top">
          {open && <span className={`status status-${task.status}`}>{statusLabels[task.status]}</span>}
          {task.dueAt !== null && <span className="due">Échéance : {formatDue(task.dueAt)}</span>}
        </p>
      )}
      <h2 id={headingId}>
        {!open && (
          <>
            <DoneCheck />{' '}
          </>
        )}
        {task.title}
      </h2>
      {task.note !== '' && (
        <p className="task-note">
          <span className="note-label">Où j'en étais</span>
          {task.note}
        </p>
      )}
      <SubtaskList task={task} busy={busy} onCheck={onCheck} />
      <div className="task-actions">
        {(task.status === 'todo' || task.status === 'paused') &&
          action(task.status === 'todo' ? 'Démarrer' : 'Reprendre', () => onTransition(task, 'start'))}
        {task.status === 'in_progress' && action('Mettre en pause', () => onTransition(task, 'pause'))}
        {open && action('Terminée', () => onTransition(task, 'complete'))}
        {!open && action('Rouvrir', () => onTransition(task, 'reopen'))}
        {action('Modifier', () => onEdit(task), 'text-button')}
        {action('Supprimer', () => onDelete(task), 'text-button')}
        {!open && task.completedAt !== null && (
          <p className="due done-at">{formatCompletedAt(task.completedAt)}</p>
        )}
      </div>
    </article>
  );
}, sameCard);
