import type { Subtask, Task } from '../core/types';

// One step with its box, on a card as in the focus view.
export interface StepItemProps {
  step: Subtask;
  busy: boolean;
  onCheck: (id: string, isDone: boolean) => void;
}

export function StepItem({ step, busy, onCheck }: StepItemProps) {
  return (
    <li>
      <label className="check-label">
        {/* Controlled by the snapshot: the box changes only when the core says so. */}
        <input
          type="checkbox"
          checked={step.isDone}
          disabled={busy}
          onChange={(event) => onCheck(step.id, event.currentTarget.checked)}
        />
        <span className={step.isDone ? 'checked' : undefined}>{step.title}</span>
      </label>
    </li>
  );
}

export interface SubtaskListProps {
  task: Task;
  busy: boolean;
  onCheck: (id: string, isDone: boolean) => void;
}

export function SubtaskList({ task, busy, onCheck }: SubtaskListProps) {
  const steps = task.subtasks;
  if (steps.length === 0) return null;
  const done = steps.filter((step) => step.isDone).length;
  return (
    <div className="subtasks">
      <p className="field-help">
        {done} sur {steps.length} sous-tâches faites
      </p>
      <ul>
        {steps.map((step) => (
          <StepItem key={step.id} step={step} busy={busy} onCheck={onCheck} />
        ))}
      </ul>
    </div>
  );
}
