import { describe, expect, it } from 'vitest';
import type { Task } from '../core/types';
import { makeTask } from '../test/fakeBridge';
import { tasksForView } from './tasksForView';

// Local wall-clock time in the tests' zone (Europe/Paris).
const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms).getTime();
const now = at(2026, 3, 10, 15, 0);
const endOfToday = at(2026, 3, 10, 23, 59, 59, 999);
const ids = (tasks: Task[]) => tasks.map((task) => task.id);

const task = (id: string, overrides: Partial<Task> = {}) =>
  makeTask({ id, createdAt: at(2026, 3, 1), ...overrides });

describe('tasksForView', () => {
  it('today holds overdue, due-today and undated open tasks, dated first then by creation', () => {
    const tasks = [
      task('undated-new', { createdAt: at(2026, 3, 5) }),
      task('undated-old', { createdAt: at(2026, 3, 2) }),
      task('later-today', { dueAt: at(2026, 3, 10, 20) }),
      task('yesterday', { dueAt: at(2026, 3, 9, 9) }),
      task('tomorrow', { dueAt: at(2026, 3, 11, 9) }),
      task('done-today', { status: 'done', dueAt: at(2026, 3, 10, 9), completedAt: now }),
    ];
    expect(ids(tasksForView(tasks, 'today', now))).toEqual(['yesterday', 'later-today', 'undated-old', 'undated-new']);
  });

  it('splits today and upcoming at the last millisecond of the local day', () => {
    const tasks = [task('last', { dueAt: endOfToday }), task('next', { dueAt: endOfToday + 1 })];
    expect(ids(tasksForView(tasks, 'today', now))).toEqual(['last']);
    expect(ids(tasksForView(tasks, 'upcoming', now))).toEqual(['next']);
  });

  it('uses the local day, not the UTC one', () => {
    // 00:30 in Paris is still the previous day in UTC.
    const justAfterMidnight = at(2026, 3, 11, 0, 30);
    const tasks = [task('due-11th-morning', { dueAt: at(2026, 3, 11, 10) })];
    expect(ids(tasksForView(tasks, 'today', justAfterMidnight))).toEqual(['due-11th-morning']);
    expect(ids(tasksForView(tasks, 'upcoming', at(2026, 3, 10, 23, 30)))).toEqual(['due-11th-morning']);
  });

  it('upcoming is ordered by due date; all by creation, oldest first, ties in snapshot order', () => {
    const tasks = [
      task('c', { dueAt: at(2026, 4, 2), createdAt: at(2026, 3, 3) }),
      task('b', { dueAt: at(2026, 3, 20), createdAt: at(2026, 3, 1) }),
      task('a', { createdAt: at(2026, 3, 1) }),
      task('closed', { status: 'done', completedAt: at(2026, 3, 2) }),
    ];
    expect(ids(tasksForView(tasks, 'upcoming', now))).toEqual(['b', 'c']);
    expect(ids(tasksForView(tasks, 'all', now))).toEqual(['b', 'a', 'c']);
  });

  it('done lists only done tasks, newest completion first, missing completion last', () => {
    const tasks = [
      task('open', { status: 'in_progress' }),
      task('no-time', { status: 'done', completedAt: null }),
      task('old', { status: 'done', completedAt: at(2026, 3, 1), dueAt: at(2026, 5, 1) }),
      task('new', { status: 'done', completedAt: at(2026, 3, 9) }),
    ];
    expect(ids(tasksForView(tasks, 'done', now))).toEqual(['new', 'old', 'no-time']);
    expect(ids(tasksForView(tasks, 'upcoming', now))).toEqual([]);
  });

  it('leaves its input untouched', () => {
    const tasks = [task('y', { createdAt: at(2026, 3, 2) }), task('x', { createdAt: at(2026, 3, 1) })];
    tasksForView(tasks, 'all', now);
    expect(ids(tasks)).toEqual(['y', 'x']);
  });
});
