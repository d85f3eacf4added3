import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Preferences, Task } from '../core/types';
import { makePreferences, makeSubtask, makeTask } from '../test/fakeBridge';
import { FOCUS_CLOCK_MS, FocusView, elapsedText, reminderHelpText, type FocusViewProps } from './FocusView';

// Monday 14 December 2026, 10:00 in Paris.
const NOW = new Date(2026, 11, 14, 10, 0, 0).getTime();

function at(hours: number, minutes = 0): number {
  return new Date(2026, 11, 14, hours, minutes, 0).getTime();
}

function renderFocus(overrides: Partial<FocusViewProps> = {}) {
  const props: FocusViewProps = {
    task: makeTask({ id: 't1', title: 'Écrire le rapport', status: 'in_progress', startedAt: at(9, 45) }),
    preferences: makePreferences(),
    busy: false,
    onComplete: vi.fn(),
    onPause: vi.fn(),
    onEdit: vi.fn(),
    onCheck: vi.fn(),
    onHyperfocus: vi.fn(),
    onChoose: vi.fn(),
    ...overrides,
  };
  const view = render(<FocusView {...props} />);
  return { props, view };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('elapsedText', () => {
  it.each([
    [NOW - 59_000, 'moins d’une minute'],
    [NOW - 60_000, '1 min depuis le démarrage'],
    [NOW + 5 * 60_000, 'moins d’une minute'],
    [null, 'moins d’une minute'],
  ])('started at %j reads %j', (startedAt, text) => {
    expect(elapsedText(startedAt, NOW)).toBe(text);
  });
});

describe('reminderHelpText', () => {
  const cases: Array<[string, Partial<Preferences>, number, string]> = [
    ['reminders off win over quiet hours', { remindersEnabled: false, calmMode: true }, at(23, 30), 'Les rappels sont désactivés.'],
    ['quiet hours across midnight', {}, at(23, 30), 'Horaires de silence : aucun nouveau rappel avant 8\u00a0h.'],
    ['quiet hours ending at midnight', { quietStart: 12, quietEnd: 0 }, at(13), 'Horaires de silence : aucun nouveau rappel avant minuit.'],
    ['the calm theme alone', { theme: 'calm' }, at(10), 'Mode calme activé : les rappels restent discrets.'],
    ['calm mode', { calmMode: true }, at(10), 'Mode calme activé : les rappels restent discrets.'],
    ['otherwise the first delay', { reminderMinutes: [25, 10] }, at(10), 'Premier rappel après 25 minutes sans interaction dans Vantoli.'],
  ];
  it.each(cases)('%s', (_name, overrides, now, text) => {
    expect(reminderHelpText(makePreferences(overrides), now)).toBe(text);
  });
});

describe('FocusView', () => {
  it('invites to choose a task when none is in progress', () => {
    const { props } = renderFocus({ task: null });
    expect(screen.getByRole('heading', { name: 'Une chose à la fois.' })).toBeInTheDocument();
    expect(screen.getByText('Aucune tâche en cours. Choisis celle à laquelle tu veux te consacrer.')).toBeInTheDocument();
    expect(screen.queryByRole('complementary', { name: 'Gestion du calme' })).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Choisir une tâche' }));
    expect(props.onChoose).toHaveBeenCalledTimes(1);
  });

  it('keeps the choose button usable while busy', () => {
    renderFocus({ task: null, busy: true });
    expect(screen.getByRole('button', { name: 'Choisir une tâche' })).toBeEnabled();
  });

  it('shows only the essentials for a task without note, steps or due date', () => {
    renderFocus();
    const card = screen.getByRole('region', { name: 'Écrire le rapport' });
    expect(within(card).getByText('TA TÂCHE EN COURS')).toBeInTheDocument();
    expect(within(card).getByText('Commencée à 09:45 · 15 min depuis le démarrage')).toBeInTheDocument();
    expect(within(card).queryByText('Où j\'en étais')).not.toBeInTheDocument();
    expect(within(card).queryByText(/Échéance/)).not.toBeInTheDocument();
    expect(within(card).queryByRole('checkbox')).not.toBeInTheDocument();
    expect(within(card).getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Terminée',
      'Mettre en pause',
      'Écrire une note / modifier',
    ]);
  });

  it('reads the start as the instant when the task has no start time', () => {
    renderFocus({ task: makeTask({ title: 'Sans départ', status: 'in_progress', startedAt: null }) });
    expect(screen.getByText('Commencée à l’instant · moins d’une minute')).toBeInTheDocument();
  });

  it('shows the note, the steps and the due date, and reports the choices', () => {
    const task: Task = makeTask({
      id: 't2',
      title: 'Préparer le dossier',
      status: 'in_progress',
      startedAt: at(9),
      note: 'Page 3',
      dueAt: at(18),
      subtasks: [makeSubtask({ id: 's1', title: 'Relire', isDone: false })],
    });
    const { props } = renderFocus({ task });
    expect(screen.getByText('Où j\'en étais')).toBeInTheDocument();
    expect(screen.getByText('Page 3')).toBeInTheDocument();
    expect(screen.getByText(/^Échéance : /)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Relire' }));
    expect(props.onCheck).toHaveBeenCalledWith('s1', true);
    fireEvent.click(screen.getByRole('button', { name: 'Terminée' }));
    fireEvent.click(screen.getByRole('button', { name: 'Mettre en pause' }));
    fireEvent.click(screen.getByRole('button', { name: 'Écrire une note / modifier' }));
    expect(props.onComplete).toHaveBeenCalledWith(task);
    expect(props.onPause).toHaveBeenCalledWith(task);
    expect(props.onEdit).toHaveBeenCalledWith(task);
  });

  it('follows the time every 30 seconds', () => {
    renderFocus({ task: makeTask({ title: 'Lire', status: 'in_progress', startedAt: NOW - 45_000 }) });
    expect(screen.getByText(/moins d’une minute/)).toBeInTheDocument();
    act(() => {
      vi.advanceTimersByTime(FOCUS_CLOCK_MS);
    });
    expect(screen.getByText(/1 min depuis le démarrage/)).toBeInTheDocument();
  });

  it('asks for hyperfocus with the chosen duration, 40 minutes at first', () => {
    const { props } = renderFocus();
    const select = screen.getByRole('combobox', { name: 'Durée sans rappel' });
    expect(select).toHaveValue('40');
    expect(Array.from((select as HTMLSelectElement).options).map((o) => o.textContent)).toEqual([
      '20 minutes',
      '40 minutes',
      '60 minutes',
      '2 heures',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Activer l\'hyperfocus' }));
    fireEvent.change(select, { target: { value: '120' } });
    fireEvent.click(screen.getByRole('button', { name: 'Activer l\'hyperfocus' }));
    expect(props.onHyperfocus).toHaveBeenNthCalledWith(1, 40);
    expect(props.onHyperfocus).toHaveBeenNthCalledWith(2, 120);
  });

  it('shows the end of a running hyperfocus and returns to the choice once it is over', () => {
    const { props } = renderFocus({ preferences: makePreferences({ hyperfocusUntil: NOW + 20_000 }) });
    expect(screen.getByText('Hyperfocus jusqu\'à 10:00')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Terminer l\'hyperfocus' }));
    expect(props.onHyperfocus).toHaveBeenCalledWith(0);
    act(() => {
      vi.advanceTimersByTime(FOCUS_CLOCK_MS);
    });
    expect(screen.getByRole('button', { name: 'Activer l\'hyperfocus' })).toBeInTheDocument();
  });

  it('offers the duration choice when the hyperfocus end is past', () => {
    renderFocus({ preferences: makePreferences({ hyperfocusUntil: NOW - 1 }) });
    expect(screen.getByRole('combobox', { name: 'Durée sans rappel' })).toBeInTheDocument();
    expect(screen.queryByText(/Hyperfocus jusqu'à/)).not.toBeInTheDocument();
  });

  it('disables every button of the card and the aside while busy', () => {
    renderFocus({ busy: true });
    for (const button of screen.getAllByRole('button')) expect(button).toBeDisabled();
  });
});
