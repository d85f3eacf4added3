import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Task } from '../core/types';
import { makeSubtask, makeTask } from '../test/fakeBridge';
import { TaskCard } from './TaskCard';
import { TaskListSection } from './TaskListSection';
import type { ListView } from './tasksForView';

const card = (task: { id: string; title: string }) => <article aria-label={task.title}>{task.title}</article>;

describe('TaskListSection', () => {
  it.each([
    ['done', 'Terminées', 'Les tâches terminées apparaîtront ici.', 'Tu peux les rouvrir si tu en as besoin.'],
    ['upcoming', 'À venir', 'Aucune tâche à venir.', 'Ajoute une tâche quand tu le souhaites.'],
    ['all', 'Toutes les tâches', 'Ta liste est disponible.', 'Ajoute une tâche quand tu le souhaites.'],
    ['today', 'Aujourd’hui', 'Ta liste est disponible.', 'Ajoute une tâche quand tu le souhaites.'],
  ] as const)('the empty %s list says so', (view: ListView, label, heading, line) => {
    render(<TaskListSection view={view} label={label} tasks={[]} renderCard={card} />);
    const section = screen.getByRole('region', { name: label });
    expect(section).toHaveClass('task-list');
    expect(within(section).getByRole('heading', { name: heading })).toBeInTheDocument();
    expect(within(section).getByText(line)).toBeInTheDocument();
  });

  it('draws one card per task in order, leaving out the hidden one without an empty state', () => {
    const tasks = [makeTask({ id: 'a', title: 'Un' }), makeTask({ id: 'b', title: 'Deux' })];
    const { rerender } = render(
      <TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={card} hiddenTaskId="a" />,
    );
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    expect(within(section).getAllByRole('article').map((a) => a.textContent)).toEqual(['Deux']);

    rerender(<TaskListSection view="all" label="Toutes les tâches" tasks={[tasks[0]]} renderCard={card} hiddenTaskId="a" />);
    expect(section).toBeEmptyDOMElement();
  });

  it('draws a card again only when its task changed, and disables every card while busy', () => {
    const handlers = { onEdit: vi.fn(), onDelete: vi.fn(), onTransition: vi.fn(), onCheck: vi.fn() };
    const real = (task: Task) => <TaskCard key={task.id} task={task} {...handlers} />;
    const first = makeTask({ id: 'a', title: 'Un', version: 3, subtasks: [makeSubtask({ id: 's', title: 'Étape' })] });
    const list = (tasks: Task[], busy = false) => (
      <TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={real} busy={busy} />
    );
    const { rerender } = render(list([first]));
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    // A new snapshot holds new objects: the same id and version mean the same card.
    rerender(list([{ ...first, title: 'Pas redessinée' }]));
    expect(within(section).getByRole('article', { name: 'Un' })).toBeInTheDocument();
    rerender(list([{ ...first, title: 'Renommée', version: 4 }]));
    expect(within(section).getByRole('article', { name: 'Renommée' })).toBeInTheDocument();

    rerender(list([{ ...first, title: 'Renommée', version: 4 }], true));
    for (const control of [...within(section).getAllByRole('button'), within(section).getByRole('checkbox')]) {
      expect(control).toBeDisabled();
    }
    // The disabled group adds no role between the section and its cards.
    expect(within(section).queryByRole('group')).toBeNull();
    rerender(list([{ ...first, title: 'Renommée', version: 4 }]));
    expect(within(section).getByRole('button', { name: 'Démarrer : Renommée' })).toBeEnabled();
  });
});
