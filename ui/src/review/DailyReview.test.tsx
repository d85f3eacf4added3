import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Task } from '../core/types';
import { MainApp } from '../main-window/MainApp';
import { installFakeShell, makeSnapshot, makeTask, type FakeShell } from '../test/fakeBridge';
import { DailyReview } from './DailyReview';
import { dailyPhrases } from './phraseOfDay';

// Monday 14 December 2026, 10:00 in Paris.
const NOW = new Date(2026, 11, 14, 10, 0, 0).getTime();
const MIDNIGHT = new Date(2026, 11, 14, 0, 0, 0, 0).getTime();

const card = (task: Task) => (
  <article key={task.id} aria-label={task.title}>
    {task.title}
  </article>
);

function draw(tasks: Task[], now = NOW) {
  return render(<DailyReview tasks={tasks} now={now} card={card} />);
}

const section = (name: RegExp) => screen.getByRole('region', { name });
const titles = (name: RegExp) => within(section(name)).queryAllByRole('article').map((a) => a.textContent);

describe('DailyReview', () => {
  it('with no task shows both counts as 0 and both empty lines', () => {
    draw([]);
    expect(
      screen.getByText(
        'Voici où en sont tes tâches. Ce qui reste ouvert peut attendre ou être repris quand tu le souhaites.',
      ).parentElement,
    ).toHaveClass('review-intro');
    expect(screen.getByRole('heading', { name: "Terminées aujourd'hui 0" })).toHaveAttribute('id', 'finished-today');
    expect(screen.getByRole('heading', { name: 'Encore ouvertes 0' })).toHaveAttribute('id', 'still-open');
    expect(within(section(/^Terminées/)).getByText("Aucune tâche terminée aujourd'hui.")).toHaveClass('muted');
    expect(within(section(/^Encore/)).getByText('Aucune tâche ouverte.')).toHaveClass('muted');
    expect(document.querySelectorAll('.daily-review .count-label')).toHaveLength(2);
  });

  it('keeps tasks finished since local midnight, newest first, and lists open ones in snapshot order', () => {
    const tasks = [
      makeTask({ title: 'Hier soir', status: 'done', completedAt: MIDNIGHT - 60_000 }),
      makeTask({ title: 'À minuit', status: 'done', completedAt: MIDNIGHT }),
      makeTask({ title: 'Semaine prochaine', dueAt: NOW + 7 * 86_400_000 }),
      makeTask({ title: 'Ce matin', status: 'done', completedAt: NOW - 3_600_000 }),
      makeTask({ title: 'En retard', status: 'paused', dueAt: NOW - 2 * 86_400_000 }),
      makeTask({ title: 'Sans date', status: 'in_progress' }),
      makeTask({ title: 'Sans heure', status: 'done', completedAt: null }),
    ];
    draw(tasks);
    expect(titles(/^Terminées aujourd'hui/)).toEqual(['Ce matin', 'À minuit']);
    expect(screen.getByRole('heading', { name: "Terminées aujourd'hui 2" })).toBeInTheDocument();
    expect(titles(/^Encore ouvertes/)).toEqual(['Semaine prochaine', 'En retard', 'Sans date']);
    expect(screen.getByRole('heading', { name: 'Encore ouvertes 3' })).toBeInTheDocument();
  });

  it('counts a task reopened today among the open ones', () => {
    draw([makeTask({ title: 'Rouverte', status: 'todo', completedAt: null, updatedAt: NOW })]);
    expect(titles(/^Terminées/)).toEqual([]);
    expect(titles(/^Encore/)).toEqual(['Rouverte']);
  });

  it('drops yesterday’s work from the first section once the clock passes midnight', () => {
    const evening = new Date(2026, 11, 14, 23, 30).getTime();
    const tasks = [makeTask({ title: 'Tard', status: 'done', completedAt: evening })];
    const view = draw(tasks, new Date(2026, 11, 14, 23, 59).getTime());
    expect(titles(/^Terminées/)).toEqual(['Tard']);
    view.rerender(<DailyReview tasks={tasks} now={new Date(2026, 11, 15, 0, 0).getTime()} card={card} />);
    expect(titles(/^Terminées/)).toEqual([]);
    expect(screen.getByText("Aucune tâche terminée aujourd'hui.")).toBeInTheDocument();
  });
});

describe('the review in the main window', () => {
  let shell: FakeShell | null = null;

  afterEach(() => {
    shell?.uninstall();
    shell = null;
    vi.useRealTimers();
  });

  it('draws real cards that act like the lists’ and shows the phrase of the day', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(NOW);
    window.localStorage.setItem('vantoli-seen-brand-0.1.6', '1');
    shell = installFakeShell({
      snapshot: makeSnapshot({
        tasks: [makeTask({ title: 'Lettre', status: 'done', completedAt: NOW - 60_000 }), makeTask({ title: 'Courses' })],
      }),
    });
    const user = userEvent.setup();
    render(<MainApp />);
    await waitFor(() => expect(screen.queryByText('Ouverture de tes tâches…')).not.toBeInTheDocument());
    await act(async () => {});
    expect(document.querySelector('.workspace-footer')?.textContent).toBe(`Phrase du jour : ${dailyPhrases[0]}`);

    await user.click(screen.getByRole('button', { name: /Bilan du jour/ }));
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('Bilan du jour');
    await user.click(within(section(/^Terminées/)).getByRole('button', { name: 'Rouvrir : Lettre' }));
    expect(screen.getByRole('dialog', { name: 'Rouvrir cette tâche ?' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Annuler' }));
    await user.click(within(section(/^Encore/)).getByRole('button', { name: 'Terminée : Courses' }));
    expect(shell.callsOf('transition_task')[0]).toMatchObject({ action: 'complete', confirmSwitch: false });
  });
});
