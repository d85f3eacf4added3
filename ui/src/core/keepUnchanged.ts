import type { Snapshot, Subtask, Task } from './types';

const sameSteps = (a: readonly Subtask[], b: readonly Subtask[]) => {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    const x = a[i];
    const y = b[i];
    if (
      x.id !== y.id ||
      x.taskId !== y.taskId ||
      x.title !== y.title ||
      x.position !== y.position ||
      x.isDone !== y.isDone ||
      x.completedAt !== y.completedAt
    )
      return false;
  }
  return true;
};

const sameTask = (a: Task, b: Task) =>
  a.id === b.id &&
  a.version === b.version &&
  a.updatedAt === b.updatedAt &&
  a.title === b.title &&
  a.note === b.note &&
  a.status === b.status &&
  a.dueAt === b.dueAt &&
  a.startedAt === b.startedAt &&
  a.pausedAt === b.pausedAt &&
  a.completedAt === b.completedAt &&
  a.createdAt === b.createdAt &&
  sameSteps(a.subtasks, b.subtasks);

// Puts in the snapshot just received, in place of every task equal to one the page already
// holds, that one. Every change brings the whole list again: keeping the objects already held
// lets the copies just parsed go with the next young collection, instead of the ones they would
// replace piling up in the old generation until a full one (tens of megabytes per change in a
// long list). The answer is the page's own, freshly parsed: nothing else holds it.
export function keepUnchanged(previous: Snapshot | null, next: Snapshot): Snapshot {
  if (!previous || previous.tasks.length === 0 || next.tasks.length === 0) return next;
  const held = new Map<string, Task>();
  for (const task of previous.tasks) held.set(task.id, task);
  const tasks = next.tasks;
  for (let i = 0; i < tasks.length; i += 1) {
    const old = held.get(tasks[i].id);
    if (old !== undefined && old !== tasks[i] && sameTask(old, tasks[i])) tasks[i] = old;
  }
  return next;
}
