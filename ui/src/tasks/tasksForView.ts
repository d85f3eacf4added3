import type { Task } from '../core/types';

export type ListView = 'all' | 'today' | 'upcoming' | 'done';

export function endOfLocalDay(time: number): number {
  const end = new Date(time);
  end.setHours(23, 59, 59, 999);
  return end.getTime();
}

// Picks and orders the tasks of one list; the sorts are stable, so ties keep snapshot order.
export function tasksForView(tasks: readonly Task[], view: ListView, now: number = Date.now()): Task[] {
  const endOfToday = endOfLocalDay(now);
  const open = tasks.filter((task) => task.status !== 'done');
  switch (view) {
    case 'all':
      return open.sort((a, b) => a.createdAt - b.createdAt);
    case 'today':
      return open
        .filter((task) => task.dueAt === null || task.dueAt <= endOfToday)
        .sort((a, b) => {
          if (a.dueAt !== b.dueAt) {
            if (a.dueAt === null) return 1;
            if (b.dueAt === null) return -1;
            return a.dueAt - b.dueAt;
          }
          return a.createdAt - b.createdAt;
        });
    case 'upcoming':
      return open
        .filter((task) => task.dueAt !== null && task.dueAt > endOfToday)
        .sort((a, b) => (a.dueAt ?? 0) - (b.dueAt ?? 0));
    case 'done':
      return tasks
        .filter((task) => task.status === 'done')
        .sort((a, b) => (b.completedAt ?? 0) - (a.completedAt ?? 0));
  }
}
