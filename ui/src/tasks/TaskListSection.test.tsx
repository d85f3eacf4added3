import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Task } from '../core/types';
import { makeSubtask, makeTask } from '../test/fakeBridge';
import { TaskCard } from './TaskCard';
import { CARDS_DRAWN_AT_ONCE, cardRuns, farRoom } from './nearScreen';
import { TaskListSection } from './TaskListSection';
import type { ListView } from './tasksForView';

const card = (task: { id: string; title: string }) => (
  <article key={task.id} aria-label={task.title}>
    {task.title}
  </article>
);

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

// Stands in for the web view's observer: the test says which cards are near the screen.
class FakeObserver {
  static last: FakeObserver | null = null;
  targets = new Set<Element>();
  constructor(private readonly callback: IntersectionObserverCallback) {
    FakeObserver.last = this;
  }
  observe(element: Element) {
    this.targets.add(element);
  }
  unobserve(element: Element) {
    this.targets.delete(element);
  }
  disconnect() {
    this.targets.clear();
  }
  report(near: (element: Element) => boolean, height = 180) {
    const entries = [...this.targets].map(
      (target) =>
        ({ target, isIntersecting: near(target), boundingClientRect: { height } }) as unknown as IntersectionObserverEntry,
    );
    act(() => this.callback(entries, this as unknown as IntersectionObserver));
  }
}

describe('TaskListSection with thousands of cards', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const handlers = { onEdit: vi.fn(), onDelete: vi.fn(), onTransition: vi.fn(), onCheck: vi.fn() };
  const real = (task: Task) => <TaskCard key={task.id} task={task} {...handlers} />;
  const makeMany = (count: number, prefix = 't') =>
    Array.from({ length: count }, (_, i) =>
      makeTask({
        id: `${prefix}${i}`,
        title: `Tâche ${i}`,
        note: i % 2 ? 'Au milieu' : '',
        subtasks: [makeSubtask({ id: `s${prefix}${i}`, title: `Étape ${i}` })],
      }),
    );
  // A far card holds the same controls, but not the full card's rows.
  const drawnInFull = (section: HTMLElement) =>
    within(section)
      .getAllByRole('article')
      .filter((article) => article.querySelector('.task-actions') !== null)
      .map((article) => article.getAttribute('aria-labelledby'));
  const ids = (tasks: readonly Task[]) => tasks.map((task) => `task-${task.id}`);
  // The run of cards holding the given task.
  const holding = (id: string) => (element: Element) => element.querySelector(`[aria-labelledby="task-${id}"]`) !== null;

  it('draws the runs far from the screen for assistive technology only, and in full once they come near', async () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(40);
    const runs = cardRuns(tasks);
    expect(runs.length).toBeGreaterThan(2);
    render(<TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={real} />);
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    // Every task keeps its article, named by its title, in the list's order.
    expect(within(section).getAllByRole('article').map((a) => a.getAttribute('aria-labelledby'))).toEqual(ids(tasks));
    expect(within(section).getByRole('article', { name: 'Tâche 39' })).toBeInTheDocument();
    const atTop = runs.filter((run) => run.start < CARDS_DRAWN_AT_ONCE).flatMap((run) => run.tasks);
    expect(drawnInFull(section)).toEqual(ids(atTop));
    const far = within(section).getByRole('article', { name: 'Tâche 39' });
    expect(far.querySelector('.subtasks, .task-note, .task-actions')).toBeNull();
    // By its heading first, with every part soon after.
    expect(within(far).queryByRole('checkbox')).toBeNull();
    expect(await within(section).findByRole('checkbox', { name: 'Étape 39' }, { timeout: 5000 })).toBeInTheDocument();
    expect(within(section).getByRole('button', { name: 'Modifier : Tâche 39' })).toBeInTheDocument();
    // The room is the run's: a far card carries no style of its own.
    expect(far.hasAttribute('style')).toBe(false);

    // Scrolled down: the run of the card 25 comes near, the top ones go far and keep their height.
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ height: 212 } as DOMRect);
    FakeObserver.last!.report(holding('t25'));
    const middle = runs.find((run) => run.tasks.some((task) => task.id === 't25'))!;
    expect(drawnInFull(section)).toEqual(ids(middle.tasks));
    expect(within(section).getByRole('article', { name: 'Tâche 0' }).hasAttribute('style')).toBe(false);
    expect(farRoom(runs[0].tasks)).toContain('212px');
    expect(within(section).getByRole('article', { name: 'Tâche 0' }).parentElement!.style.minHeight).toBe(farRoom(runs[0].tasks));
    expect(within(section).getByRole('button', { name: 'Démarrer : Tâche 25' })).toBeInTheDocument();
  });

  it('names a done card far from the screen as it names it in full', () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(40).map((task) => ({ ...task, status: 'done' as const, completedAt: 1_700_000_000_000 }));
    render(<TaskListSection view="done" label="Terminées" tasks={tasks} renderCard={real} />);
    const section = screen.getByRole('region', { name: 'Terminées' });
    expect(drawnInFull(section)).toContain('task-t0');
    expect(drawnInFull(section)).not.toContain('task-t39');
    for (const i of [0, 39]) {
      expect(within(section).getByRole('article', { name: `Terminée Tâche ${i}` })).toBeInTheDocument();
      expect(within(section).getByRole('heading', { name: `Terminée Tâche ${i}` })).toBeInTheDocument();
    }
  });

  it('keeps a run in full while it holds the focus', () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(20);
    const first = cardRuns(tasks)[0];
    render(<TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={real} />);
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    const button = within(section).getByRole('button', { name: 'Modifier : Tâche 0' });
    fireEvent.focus(button);
    FakeObserver.last!.report(() => false);
    expect(drawnInFull(section)).toEqual(ids(first.tasks));
    expect(button).toBeInTheDocument();
    fireEvent.blur(button);
    expect(drawnInFull(section)).toEqual([]);
  });

  it('hands the focus and a click on a far control to the same control drawn in full', async () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(40);
    const runs = cardRuns(tasks);
    render(<TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={real} />);
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    FakeObserver.last!.report(() => false);
    expect(drawnInFull(section)).toEqual([]);
    const [focused, clicked] = [runs[0].tasks.at(-1)!, runs.at(-1)!.tasks.at(-1)!];

    const far = await within(section).findByRole('button', { name: `Modifier : ${focused.title}` }, { timeout: 5000 });
    const revealed: Element[] = [];
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      revealed.push(this);
    };
    fireEvent.focus(far);
    const full = within(section).getByRole('button', { name: `Modifier : ${focused.title}` });
    expect(full).not.toBe(far);
    expect(full).toHaveFocus();
    expect(revealed).toEqual([full]);
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
    expect(drawnInFull(section)).toEqual(ids(runs[0].tasks));

    fireEvent.click(await within(section).findByRole('checkbox', { name: clicked.subtasks[0].title }, { timeout: 5000 }));
    expect(handlers.onCheck).toHaveBeenCalledWith(clicked.subtasks[0].id, true);
    expect(drawnInFull(section)).toContain(`task-${clicked.id}`);
  });

  it('draws a run that appears on screen after the first drawing in full at once', () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(40);
    // A new task that starts a run of its own in the middle of the list.
    const withTask = (task: Task) => [...tasks.slice(0, 20), task, ...tasks.slice(20)];
    const added = makeMany(200, 'n').find((task) => cardRuns(withTask(task)).some((run) => run.key === task.id))!;
    const longer = withTask(added);
    const list = (shown: Task[]) => <TaskListSection view="all" label="Toutes les tâches" tasks={shown} renderCard={real} />;
    const { rerender } = render(list(tasks));
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    FakeObserver.last!.report(() => false);
    rerender(list(longer));
    // jsdom puts every element at the top of the screen: the new run is near, the others stay as they were.
    const run = cardRuns(longer).find((r) => r.key === added.id)!;
    expect(drawnInFull(section)).toEqual(ids(run.tasks));
  });

  it('lets the cards of far runs go when the list leaves the page, and only those', () => {
    vi.stubGlobal('IntersectionObserver', FakeObserver);
    const tasks = makeMany(40);
    const { unmount } = render(<TaskListSection view="all" label="Toutes les tâches" tasks={tasks} renderCard={real} />);
    const section = screen.getByRole('region', { name: 'Toutes les tâches' });
    const far = [...section.querySelectorAll('.card-run.far')];
    const near = [...section.querySelectorAll('.card-run:not(.far)')];
    expect(far.length).toBeGreaterThan(0);
    expect(near.length).toBeGreaterThan(0);
    unmount();
    for (const run of far) expect(run).toBeEmptyDOMElement();
    for (const run of near) expect(run).not.toBeEmptyDOMElement();
  });

  it('draws every card in full where the page cannot tell what is near the screen', () => {
    vi.stubGlobal('IntersectionObserver', undefined);
    const tasks = makeMany(30);
    render(<TaskListSection view="done" label="Terminées" tasks={tasks} renderCard={real} />);
    expect(drawnInFull(screen.getByRole('region', { name: 'Terminées' }))).toHaveLength(30);
  });
});
