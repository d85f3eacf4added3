import { memo, type ReactNode } from 'react';
import type { Task, TransitionAction } from '../core/types';
import { DONE_MARK, describeCard, type CardAction, type CardNode } from './cardParts';
import { StepItem } from './SubtaskList';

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
    <svg className="done-check" viewBox={DONE_MARK.viewBox} role="img" aria-label="Terminée" focusable="false">
      <path d={DONE_MARK.path} />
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

// The card's parts (cardParts) drawn as React elements.
export const TaskCard = memo(function TaskCard({
  task,
  busy = false,
  onEdit,
  onDelete,
  onTransition,
  onCheck,
}: TaskCardProps) {
  const card = describeCard(task);
  const run = (does: CardAction) => {
    if (does.kind === 'edit') onEdit(task);
    else if (does.kind === 'delete') onDelete(task);
    else onTransition(task, does.action);
  };
  const draw = (node: CardNode, key: number): ReactNode => {
    if (typeof node === 'string') return node;
    if ('doneMark' in node) return <DoneCheck key={key} />;
    if ('button' in node) {
      return (
        <button
          key={key}
          type="button"
          className={node.quiet ? 'text-button' : undefined}
          disabled={busy}
          aria-label={node.name}
          onClick={() => run(node.does)}
        >
          {node.button}
        </button>
      );
    }
    if ('step' in node) {
      return <StepItem key={node.step.id} step={node.step} busy={busy} onCheck={onCheck} />;
    }
    const Tag = node.tag;
    return (
      <Tag key={key} id={node.id} className={node.className}>
        {node.children.map(draw)}
      </Tag>
    );
  };
  return (
    <article className="task-card" aria-labelledby={card.headingId}>
      {card.parts.map(draw)}
    </article>
  );
}, sameCard);
