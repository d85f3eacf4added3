import { formatCompletedAt, formatDue, statusLabels } from '../components/format';
import type { Subtask, Task, TransitionAction } from '../core/types';

// What a task's card shows, once: the card drawn by React (TaskCard) and the cards of a run far
// from the screen, written as HTML (farCardsHtml), are both drawn from this description, so that
// a part added here reaches both, in the same place, read the same (cardParts.test).

export type CardAction = { kind: 'transition'; action: TransitionAction } | { kind: 'edit' } | { kind: 'delete' };

export type CardNode =
  | string
  | { tag: 'p' | 'span' | 'div' | 'ul' | 'h2'; className?: string; id?: string; children: readonly CardNode[] }
  // The check mark of a done task's title, read as "Terminée".
  | { doneMark: true }
  // A button: its visible text, its name (the text and the task's title), what it does.
  | { button: string; name: string; does: CardAction; quiet: boolean }
  // A step's box with its title.
  | { step: Subtask };

export interface CardDescription {
  // The id of the card's heading, by which the page finds a task's card and names it.
  headingId: string;
  parts: readonly CardNode[];
}

const element = (
  tag: 'p' | 'span' | 'div' | 'ul' | 'h2',
  className: string | undefined,
  ...children: CardNode[]
): CardNode => ({ tag, className, children });

export function stepCount(task: Task): string {
  const done = task.subtasks.filter((step) => step.isDone).length;
  return `${done} sur ${task.subtasks.length} sous-tâches faites`;
}

export function describeCard(task: Task): CardDescription {
  const open = task.status !== 'done';
  const headingId = `task-${task.id}`;
  const parts: CardNode[] = [];
  if (open || task.dueAt !== null) {
    // A paragraph: WebKit's accessibility tree drops the text of a flex row of spans in a div.
    const top: CardNode[] = [];
    if (open) top.push(element('span', `status status-${task.status}`, statusLabels[task.status]));
    if (task.dueAt !== null) top.push(element('span', 'due', `Échéance : ${formatDue(task.dueAt)}`));
    parts.push(element('p', 'task-card-top', ...top));
  }
  parts.push({ tag: 'h2', id: headingId, children: open ? [task.title] : [{ doneMark: true }, ' ', task.title] });
  if (task.note !== '') parts.push(element('p', 'task-note', element('span', 'note-label', "Où j'en étais"), task.note));
  if (task.subtasks.length > 0) {
    parts.push(
      element(
        'div',
        'subtasks',
        element('p', 'field-help', stepCount(task)),
        element('ul', undefined, ...task.subtasks.map((step) => ({ step }))),
      ),
    );
  }
  const button = (text: string, does: CardAction, quiet = false): CardNode => ({
    button: text,
    name: `${text} : ${task.title}`,
    does,
    quiet,
  });
  const actions: CardNode[] = [];
  if (task.status === 'todo') actions.push(button('Démarrer', { kind: 'transition', action: 'start' }));
  if (task.status === 'paused') actions.push(button('Reprendre', { kind: 'transition', action: 'start' }));
  if (task.status === 'in_progress') actions.push(button('Mettre en pause', { kind: 'transition', action: 'pause' }));
  actions.push(
    open
      ? button('Terminée', { kind: 'transition', action: 'complete' })
      : button('Rouvrir', { kind: 'transition', action: 'reopen' }),
    button('Modifier', { kind: 'edit' }, true),
    button('Supprimer', { kind: 'delete' }, true),
  );
  if (!open && task.completedAt !== null) actions.push(element('p', 'due done-at', formatCompletedAt(task.completedAt)));
  parts.push(element('div', 'task-actions', ...actions));
  return { headingId, parts };
}

// The check mark's drawing, the same in both.
export const DONE_MARK = { viewBox: '0 0 16 16', path: 'M3 8.5 6.5 12 13 4.5' };
