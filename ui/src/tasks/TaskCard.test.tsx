import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Task } from '../core/types';
import { makeSubtask, makeTask } from '../test/fakeBridge';
import { TaskCard } from './TaskCard';

const at = (y: number, m: number, d: number, h = 0, min = 0, s = 0) => new Date(y, m - 1, d, h, min, s).getTime();

function renderCard(task: Task, busy = false) {
  const handlers = { onEdit: vi.fn(), onDelete: vi.fn(), onTransition: vi.fn(), onCheck: vi.fn() };
  render(<TaskCard task={task} busy={busy} {...handlers} />);
  const card = screen.getByRole('article', { name: new RegExp(task.title) });
  const buttons = () => within(card).getAllByRole('button').map((b) => b.textContent);
  return { handlers, card, buttons };
}

describe('TaskCard', () => {
  it.each([
    ['todo', ['Démarrer', 'Terminée', 'Modifier', 'Supprimer'], 'À faire'],
    ['paused', ['Reprendre', 'Terminée', 'Modifier', 'Supprimer'], 'En pause'],
    ['in_progress', ['Mettre en pause', 'Terminée', 'Modifier', 'Supprimer'], 'En cours'],
  ] as const)('a %s task shows its badge and its actions', (status, expected, badge) => {
    const { card, buttons } = renderCard(makeTask({ id: 't', title: 'Écrire le rapport', status }));
    expect(buttons()).toEqual(expected);
    const label = within(card).getByText(badge);
    expect(label).toHaveClass('status', `status-${status}`);
  });

  it('names each action with the task title', async () => {
    const task = makeTask({ id: 't', title: 'Écrire le rapport', status: 'in_progress' });
    const { handlers } = renderCard(task);
    await userEvent.click(screen.getByRole('button', { name: 'Mettre en pause : Écrire le rapport' }));
    await userEvent.click(screen.getByRole('button', { name: 'Terminée : Écrire le rapport' }));
    await userEvent.click(screen.getByRole('button', { name: 'Modifier : Écrire le rapport' }));
    await userEvent.click(screen.getByRole('button', { name: 'Supprimer : Écrire le rapport' }));
    expect(handlers.onTransition.mock.calls).toEqual([
      [task, 'pause'],
      [task, 'complete'],
    ]);
    expect(handlers.onEdit).toHaveBeenCalledWith(task);
    expect(handlers.onDelete).toHaveBeenCalledWith(task);
  });

  it('starts a todo or paused task', async () => {
    const task = makeTask({ id: 't', title: 'Relire', status: 'paused' });
    const { handlers } = renderCard(task);
    await userEvent.click(screen.getByRole('button', { name: 'Reprendre : Relire' }));
    expect(handlers.onTransition).toHaveBeenCalledWith(task, 'start');
  });

  it('a done task has no top row, a check mark, reopen and its completion line', async () => {
    const task = makeTask({ id: 't', title: 'Ranger', status: 'done', completedAt: at(2026, 3, 7, 8, 4, 9) });
    const { card, buttons, handlers } = renderCard(task);
    expect(card.querySelector('.task-card-top')).toBeNull();
    expect(buttons()).toEqual(['Rouvrir', 'Modifier', 'Supprimer']);
    const heading = within(card).getByRole('heading', { level: 2 });
    expect(heading).toHaveAccessibleName('Terminée Ranger');
    expect(within(heading).getByRole('img', { name: 'Terminée' })).toHaveAttribute('focusable', 'false');
    expect(card.querySelector('.done-at')).toHaveTextContent('Terminée le 07/03/2026 à 08:04:09.');
    expect(card.querySelector('.task-actions .done-at')).not.toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Rouvrir : Ranger' }));
    expect(handlers.onTransition).toHaveBeenCalledWith(task, 'reopen');
  });

  it('a done task with a due date keeps its top row without a badge', () => {
    const { card } = renderCard(makeTask({ id: 't', title: 'Payer', status: 'done', dueAt: at(2026, 12, 1, 9, 5) }));
    const top = card.querySelector('.task-card-top')!;
    expect(top.querySelector('.status')).toBeNull();
    expect(top).toHaveTextContent(/^Échéance : 1 décembre 2026.*09:05$/);
  });

  it('shows the note under its label, and nothing for an empty note', () => {
    const { card } = renderCard(makeTask({ id: 't', title: 'Appeler', note: 'page 3' }));
    const note = card.querySelector('.task-note')!;
    expect(note.querySelector('.note-label')).toHaveTextContent("Où j'en étais");
    expect(note).toHaveTextContent("Où j'en étaispage 3");
  });

  it('has no note paragraph and no step block when there are none', () => {
    const { card } = renderCard(makeTask({ id: 't', title: 'Court' }));
    expect(card.querySelector('.task-note')).toBeNull();
    expect(card.querySelector('.subtasks')).toBeNull();
  });

  it('disables every control while busy', () => {
    const { card } = renderCard(
      makeTask({ id: 't', title: 'Occupé', subtasks: [makeSubtask({ id: 's', title: 'Pas' })] }),
      true,
    );
    for (const control of [...within(card).getAllByRole('button'), within(card).getByRole('checkbox')]) {
      expect(control).toBeDisabled();
    }
  });
});

describe('SubtaskList', () => {
  it('counts the done steps, strikes them and reports a change without showing it', async () => {
    const task = makeTask({
      id: 't',
      title: 'Déménager',
      subtasks: [
        makeSubtask({ id: 's1', title: 'Cartons', isDone: true }),
        makeSubtask({ id: 's2', title: 'Camion' }),
      ],
    });
    const { handlers, card } = renderCard(task);
    expect(within(card).getByText('1 sur 2 sous-tâches faites')).toHaveClass('field-help');
    expect(within(card).getByText('Cartons')).toHaveClass('checked');
    expect(within(card).getByText('Camion')).not.toHaveClass('checked');
    const camion = within(card).getByRole('checkbox', { name: 'Camion' });
    await userEvent.click(camion);
    expect(handlers.onCheck).toHaveBeenCalledWith('s2', true);
    expect(camion).not.toBeChecked();
    await userEvent.click(within(card).getByRole('checkbox', { name: 'Cartons' }));
    expect(handlers.onCheck).toHaveBeenLastCalledWith('s1', false);
  });

  it('shows 3 sur 3 when every step is done', () => {
    const steps = ['A', 'B', 'C'].map((title, i) => makeSubtask({ id: `s${i}`, title, isDone: true }));
    const { card } = renderCard(makeTask({ id: 't', title: 'Fini', subtasks: steps }));
    expect(within(card).getByText('3 sur 3 sous-tâches faites')).toBeInTheDocument();
    expect(card.querySelectorAll('.checked')).toHaveLength(3);
  });
});
