import { describe, expect, it } from 'vitest';
import { makeSnapshot, makeSubtask, makeTask } from '../test/fakeBridge';
import { keepUnchanged } from './keepUnchanged';
import type { Task } from './types';

const step = makeSubtask({ id: 's1', taskId: 'a', title: 'Lire', position: 0 });
const held = makeTask({ id: 'a', title: 'Écrire', note: 'Page 3', version: 4, subtasks: [step] });
// What the same task looks like once parsed again from the next answer.
const again = (changes: Partial<Task> = {}): Task => ({ ...structuredClone(held), ...changes });

describe('keepUnchanged', () => {
  it.each<[string, Task, boolean]>([
    ['an equal copy', again(), true],
    ['a new version', again({ version: 5 }), false],
    ['a new title', again({ title: 'Relire' }), false],
    ['a new note', again({ note: '' }), false],
    ['a new status', again({ status: 'done', completedAt: 1 }), false],
    ['a new due date', again({ dueAt: 2 }), false],
    ['a step ticked', again({ subtasks: [{ ...step, isDone: true, completedAt: 3 }] }), false],
    ['a step renamed', again({ subtasks: [{ ...step, title: 'Lire tout' }] }), false],
    ['a step more', again({ subtasks: [step, { ...step, id: 's2', position: 1 }] }), false],
  ])('%s: the held task is kept only when every field is equal', (_, parsed, kept) => {
    const next = makeSnapshot({ tasks: [parsed] });
    const result = keepUnchanged(makeSnapshot({ tasks: [held] }), next);
    expect(result).toBe(next);
    expect(result.tasks[0]).toBe(kept ? held : parsed);
  });

  it('keeps the order, the new tasks and the rest of the answer', () => {
    const other = makeTask({ id: 'b', title: 'Nouvelle' });
    const next = makeSnapshot({ tasks: [other, again()], resumeTaskId: 'a' });
    const result = keepUnchanged(makeSnapshot({ tasks: [held] }), next);
    expect(result.tasks).toEqual([other, held]);
    expect(result.tasks[1]).toBe(held);
    expect(result.resumeTaskId).toBe('a');
  });

  it('takes the first answer as it is', () => {
    const next = makeSnapshot({ tasks: [again()] });
    expect(keepUnchanged(null, next).tasks[0]).not.toBe(held);
  });
});
