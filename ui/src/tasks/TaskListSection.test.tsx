import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { makeTask } from '../test/fakeBridge';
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
});
