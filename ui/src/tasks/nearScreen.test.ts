import { describe, expect, it } from 'vitest';
import { makeSubtask, makeTask } from '../test/fakeBridge';
import { formatCompletedAt, formatDue } from '../components/format';
import { MAX_CARDS_PER_RUN, cardRuns, farCardsHtml, farRoom, sameTasks } from './nearScreen';

const tasks = (count: number) => Array.from({ length: count }, (_, i) => makeTask({ id: `id-${i}`, title: `T${i}` }));

describe('cardRuns', () => {
  it('cuts a list into runs of about the same size, in order, each starting with its key', () => {
    const list = tasks(2000);
    const runs = cardRuns(list);
    expect(runs.flatMap((run) => run.tasks)).toEqual(list);
    for (const run of runs) {
      expect(run.key).toBe(run.tasks[0].id);
      expect(list[run.start]).toBe(run.tasks[0]);
      expect(run.tasks.length).toBeLessThanOrEqual(MAX_CARDS_PER_RUN);
    }
    expect(list.length / runs.length).toBeGreaterThan(8);
    expect(list.length / runs.length).toBeLessThan(16);
    expect(cardRuns([])).toEqual([]);
  });

  it('changes only the run of a task removed or added', () => {
    const list = tasks(500);
    const before = cardRuns(list);
    const unchanged = (after: ReturnType<typeof cardRuns>) =>
      after.filter((run) => before.some((b) => b.key === run.key && sameTasks(b.tasks, run.tasks))).length;
    for (const at of [0, 7, 250, 499]) {
      const removed = cardRuns([...list.slice(0, at), ...list.slice(at + 1)]);
      expect(unchanged(removed)).toBeGreaterThanOrEqual(removed.length - 2);
      const added = cardRuns([...list.slice(0, at), makeTask({ id: 'new', title: 'N' }), ...list.slice(at)]);
      expect(unchanged(added)).toBeGreaterThanOrEqual(added.length - 2);
    }
  });
});

describe('farCardsHtml', () => {
  it('gives each task its article, its parts named, and the controls of its full card in order', () => {
    const host = document.createElement('div');
    const tasks = [
      makeTask({
        id: 'a"b',
        title: '<b>Écrire</b> & « relire »',
        status: 'done',
        completedAt: Date.UTC(2026, 11, 14, 9, 30),
        subtasks: [makeSubtask({ id: 's1', title: 'Lire', isDone: true })],
      }),
      makeTask({ id: 'c', title: 'Deux', status: 'paused', note: 'Page 3', dueAt: Date.UTC(2026, 11, 15, 22, 59) }),
    ];
    host.innerHTML = farCardsHtml(tasks);
    expect(farRoom(tasks)).toMatch(/^calc\(.+ \+ .+ \+ 1rem\)$/);
    const articles = [...host.querySelectorAll('article')];
    expect(articles.map((a) => a.getAttribute('aria-labelledby'))).toEqual(['task-a"b', 'task-c']);
    expect(host.querySelector('b')).toBeNull();
    const first = articles[0].querySelector('h2')!;
    expect(first.id).toBe('task-a"b');
    expect(first.textContent).toBe('<b>Écrire</b> & « relire »');
    // Named as a full card's heading is, with its check mark.
    expect(first.getAttribute('aria-label')).toBe('Terminée <b>Écrire</b> & « relire »');
    const names = (article: Element) =>
      [...article.querySelectorAll('[aria-label]')].map((e) => `${e.tagName.toLowerCase()} ${e.getAttribute('aria-label')}`);
    const title = '<b>Écrire</b> & « relire »';
    expect(names(articles[0])).toEqual([
      `h2 Terminée ${title}`,
      'p 1 sur 1 sous-tâches faites',
      'li Lire',
      `span Rouvrir : ${title}`,
      `span Modifier : ${title}`,
      `span Supprimer : ${title}`,
      `p ${formatCompletedAt(Date.UTC(2026, 11, 14, 9, 30))}`,
    ]);
    expect(articles[0].querySelector('[role="checkbox"]')!.getAttribute('aria-checked')).toBe('true');
    expect(names(articles[1])).toEqual([
      `p En pause Échéance : ${formatDue(Date.UTC(2026, 11, 15, 22, 59))}`,
      'h2 Deux',
      "p Où j'en étais Page 3",
      'span Reprendre : Deux',
      'span Terminée : Deux',
      'span Modifier : Deux',
      'span Supprimer : Deux',
    ]);
    expect(articles[1].hasAttribute('style')).toBe(false);
  });
});

describe('sameTasks', () => {
  it('compares ids and versions, not the objects', () => {
    const a = makeTask({ id: 'a', title: 'A', version: 2 });
    expect(sameTasks([a], [{ ...a, title: 'B' }])).toBe(true);
    expect(sameTasks([a], [{ ...a, version: 3 }])).toBe(false);
    expect(sameTasks([a], [a, a])).toBe(false);
  });
});
