import { render } from '@testing-library/react';
import { queryAllByRole } from '@testing-library/dom';
import { describe, expect, it, vi } from 'vitest';
import type { Task } from '../core/types';
import { makeSubtask, makeTask } from '../test/fakeBridge';
import { describeCard } from './cardParts';
import { farCardsHtml, headingsHtml } from './nearScreen';
import { TaskCard } from './TaskCard';

const handlers = { onEdit: vi.fn(), onDelete: vi.fn(), onTransition: vi.fn(), onCheck: vi.fn() };

// What an element reads: its name where it has one (a far card's parts carry their texts so),
// else its texts in order, a box by its label, a picture by its name.
function reads(node: Node): string {
  if (node.nodeType === Node.TEXT_NODE) return node.textContent!.trim();
  if (!(node instanceof Element)) return '';
  const name = node.getAttribute('aria-label');
  if (name !== null) return name;
  if (node instanceof HTMLInputElement) return node.labels?.[0] ? reads(node.labels[0]) : '';
  return [...node.childNodes]
    .filter((child) => !(child instanceof HTMLInputElement))
    .map(reads)
    .filter(Boolean)
    .join(' ');
}

// A card as a reader meets it: each part with a role, in order, with what it reads and, for a
// box, whether it is checked. The elements that only hold texts or group parts are not met.
const ROLES = ['article', 'paragraph', 'heading', 'list', 'checkbox', 'button'];
function readerOutline(root: HTMLElement): string[] {
  const met = new Map<Element, string>();
  for (const role of ROLES) for (const element of queryAllByRole(root, role)) met.set(element, role);
  return [...root.querySelectorAll('*')]
    .filter((element) => met.has(element))
    .map((element) => {
      const role = met.get(element)!;
      const checked =
        role !== 'checkbox'
          ? ''
          : element instanceof HTMLInputElement
            ? ` ${element.checked}`
            : ` ${element.getAttribute('aria-checked')}`;
      const named = role === 'article' ? document.getElementById(element.getAttribute('aria-labelledby')!)! : element;
      return `${role}${checked} [${reads(named)}]`;
    });
}

const at = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const steps = (...done: boolean[]) =>
  done.map((isDone, i) => makeSubtask({ id: `s${i}`, title: `Étape ${i + 1}`, isDone, position: i }));

const shapes: Array<[string, Task]> = [
  ['todo, due, with a note and steps', makeTask({ id: 'a', title: 'Écrire', dueAt: at(2026, 12, 1, 9, 5), note: 'Page 3\nsuite', subtasks: steps(true, false) })],
  ['paused, no note', makeTask({ id: 'b', title: 'Relire', status: 'paused', subtasks: steps(false) })],
  ['in progress, nothing else', makeTask({ id: 'c', title: 'Appeler', status: 'in_progress' })],
  ['done, with its completion', makeTask({ id: 'd', title: 'Ranger', status: 'done', note: 'Fait', completedAt: at(2026, 3, 7, 8, 4), subtasks: steps(true) })],
  ['done, still due', makeTask({ id: 'e', title: 'Payer', status: 'done', dueAt: at(2026, 12, 1, 9, 5) })],
  ['a title with markup', makeTask({ id: 'f"<', title: '<b>Gras</b> & « cité »', note: "<i>l'écrit</i>", subtasks: [makeSubtask({ id: 's', title: '<u>Pas</u>' })] })],
];

describe('a card described once', () => {
  it.each(shapes)('%s: the far card reads as the full card', (_, task) => {
    const { container } = render(<TaskCard task={task} {...handlers} />);
    const far = document.createElement('div');
    far.innerHTML = farCardsHtml([task]);
    document.body.append(far);
    try {
      expect(far.children).toHaveLength(1);
      expect(far.querySelector('b, i, u')).toBeNull();
      const full = readerOutline(container);
      expect(full.length).toBeGreaterThan(3);
      expect(readerOutline(far)).toEqual(full);
      // Each far part a reader meets is one element, and no other element is written.
      expect(far.querySelectorAll('*').length).toBe(full.length);
      // The first drawing: the same card by its heading alone, read the same.
      far.innerHTML = headingsHtml([task]);
      expect(readerOutline(far)).toEqual(full.filter((line) => /^(article|heading)/.test(line)));
    } finally {
      far.remove();
    }
  });

  it('names each button with the task, in the full card\'s order', () => {
    const names = (task: Task) => JSON.stringify(describeCard(task).parts).match(/"name":"[^"]*"/g);
    expect(names(makeTask({ id: 'x', title: 'Lire' }))).toEqual([
      '"name":"Démarrer : Lire"',
      '"name":"Terminée : Lire"',
      '"name":"Modifier : Lire"',
      '"name":"Supprimer : Lire"',
    ]);
    expect(names(makeTask({ id: 'y', title: 'Lire', status: 'done' }))).toEqual([
      '"name":"Rouvrir : Lire"',
      '"name":"Modifier : Lire"',
      '"name":"Supprimer : Lire"',
    ]);
  });
});
