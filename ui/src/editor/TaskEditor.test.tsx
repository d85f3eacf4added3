import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import type { Task, TaskInput } from '../core/types';
import { TaskEditor, dateInputValue, dueFromFields, stepTitles } from './TaskEditor';

function task(overrides: Partial<Task> = {}): Task {
  return {
    id: 't1',
    title: 'Préparer le rendez-vous',
    note: 'Appeler avant midi',
    status: 'todo',
    dueAt: new Date(2026, 2, 5, 14, 30).getTime(),
    startedAt: null,
    pausedAt: null,
    completedAt: null,
    createdAt: 1,
    updatedAt: 1,
    version: 3,
    subtasks: [
      { id: 's1', taskId: 't1', title: 'Chercher l’adresse', position: 0, isDone: true, completedAt: 2 },
      { id: 's2', taskId: 't1', title: 'Imprimer', position: 1, isDone: false, completedAt: null },
    ],
    ...overrides,
  };
}

function setup(props: { task?: Task; busy?: boolean; answer?: boolean } = {}) {
  const onSave = vi.fn<(input: TaskInput) => Promise<boolean>>(async () => props.answer ?? true);
  const onCancel = vi.fn();
  const view = render(<TaskEditor task={props.task} busy={props.busy ?? false} onSave={onSave} onCancel={onCancel} />);
  return { onSave, onCancel, view, user: userEvent.setup() };
}

const titleField = () => screen.getByRole('textbox', { name: /Que veux-tu faire/ });
const dateField = () => screen.getByLabelText('Date limite') as HTMLInputElement;
const timeField = () => screen.getByLabelText('Heure facultative') as HTMLInputElement;
const stepsField = () => screen.getByLabelText('Sous-tâches — une par ligne') as HTMLTextAreaElement;

describe('date helpers', () => {
  it('writes the local calendar date with two-digit month and day', () => {
    expect(dateInputValue(new Date(2026, 2, 5, 0, 0).getTime())).toBe('2026-03-05');
    // 23:30 UTC on 31 December is already 1 January in Paris.
    expect(dateInputValue(Date.UTC(2026, 11, 31, 23, 30))).toBe('2027-01-01');
    expect(dateInputValue(null)).toBe('');
    expect(dateInputValue(undefined)).toBe('');
  });

  it.each([
    ['', '', null],
    ['', '10:00', null],
    ['2026-03-05', '', new Date(2026, 2, 5, 23, 59, 0, 0).getTime()],
    ['2026-03-05', '08:07', new Date(2026, 2, 5, 8, 7, 0, 0).getTime()],
  ])('reads date %j with time %j', (date, time, expected) => {
    expect(dueFromFields(date, time)).toBe(expected);
  });

  it.each([['2026-04-31'], ['2026-13-01'], ['05/03/2026'], ['275761-01-01']])('refuses the date %j', (date) => {
    expect(dueFromFields(date, '')).toBeNaN();
  });

  it('cuts the steps at line feeds and drops empty lines', () => {
    expect(stepTitles('Un\n\n  Deux  \n')).toEqual(['Un', 'Deux']);
    expect(stepTitles('')).toEqual([]);
  });
});

describe('TaskEditor for a new task', () => {
  it('sends an empty note, no due date and no steps for a title alone, then closes', async () => {
    const { onSave, onCancel, user } = setup();
    expect(screen.getByRole('group')).not.toHaveAttribute('open');
    await user.type(titleField(), '  Appeler Léa ');
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(onSave).toHaveBeenCalledWith({ title: 'Appeler Léa', note: '', dueAt: null, subtasks: [] });
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('refuses a title made only of spaces and sends nothing', async () => {
    const { onSave, user } = setup();
    await user.type(titleField(), '   ');
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Ajoute un titre pour enregistrer la tâche.');
    expect(onSave).not.toHaveBeenCalled();
  });

  it('says the title is required, and invalid only once a save was refused for it', async () => {
    const { user } = setup();
    expect(titleField()).toHaveAttribute('aria-required', 'true');
    expect(titleField()).not.toHaveAttribute('aria-invalid');
    expect(titleField()).not.toBeInvalid();
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(titleField()).toHaveAttribute('aria-invalid', 'true');
    await user.type(titleField(), 'Appeler Léa');
    expect(titleField()).not.toHaveAttribute('aria-invalid');
  });

  it('refuses a half-typed date, which has no value, and sends nothing', async () => {
    const { onSave, user } = setup();
    await user.type(titleField(), 'Rendre le dossier');
    // The web view keeps the value empty while the field holds a partial date.
    Object.defineProperty(dateField(), 'validity', { value: { badInput: true, valid: false } });
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(screen.getByRole('alert')).toHaveTextContent('Vérifie la date limite.');
    expect(onSave).not.toHaveBeenCalled();
  });

  it('gives a date without a time 23:59 local, and ignores a time without a date', async () => {
    const { onSave, user } = setup();
    await user.type(titleField(), 'Rendre le dossier');
    expect(timeField()).toBeDisabled();
    fireEvent.change(dateField(), { target: { value: '2026-10-25' } });
    expect(timeField()).toBeEnabled();
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(onSave.mock.calls[0][0].dueAt).toBe(new Date(2026, 9, 25, 23, 59, 0, 0).getTime());

    fireEvent.change(timeField(), { target: { value: '09:15' } });
    fireEvent.change(dateField(), { target: { value: '' } });
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(onSave.mock.calls[1][0].dueAt).toBeNull();
  });

  it('sends the steps in written order, trimmed, without empty lines', async () => {
    const { onSave, user } = setup();
    await user.type(titleField(), 'Ranger');
    fireEvent.change(stepsField(), { target: { value: 'Bureau\n\n   Étagère   ' } });
    await user.click(screen.getByRole('button', { name: 'Ajouter la tâche' }));
    expect(onSave.mock.calls[0][0].subtasks).toEqual(['Bureau', 'Étagère']);
  });

  it('stays open with the values when the save fails', async () => {
    const { onSave, onCancel, user } = setup({ answer: false });
    await user.type(titleField(), 'Ranger');
    await user.keyboard('{Enter}');
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
    expect(titleField()).toHaveValue('Ranger');
  });

  it('disables both buttons and shows the saving label while busy', () => {
    setup({ busy: true });
    expect(screen.getByRole('button', { name: 'Enregistrement…' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Annuler' })).toBeDisabled();
  });
});

describe('TaskEditor for an existing task', () => {
  it('opens with the details shown and the fields filled, and saves the same due minute', async () => {
    const existing = task();
    const { onSave, user } = setup({ task: existing });
    expect(screen.getByRole('group')).toHaveAttribute('open');
    expect(titleField()).toHaveValue('Préparer le rendez-vous');
    expect(dateField().value).toBe('2026-03-05');
    expect(timeField().value).toBe('14:30');
    expect(screen.getByLabelText('Où j\'en étais')).toHaveValue('Appeler avant midi');
    expect(stepsField().value).toBe('Chercher l’adresse\nImprimer');
    await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(onSave).toHaveBeenCalledWith({
      title: 'Préparer le rendez-vous',
      note: 'Appeler avant midi',
      dueAt: existing.dueAt,
      subtasks: ['Chercher l’adresse', 'Imprimer'],
    });
  });

  it('sends a null due date once the date is removed', async () => {
    const { onSave, user } = setup({ task: task() });
    fireEvent.change(dateField(), { target: { value: '' } });
    await user.click(screen.getByRole('button', { name: 'Enregistrer' }));
    expect(onSave.mock.calls[0][0].dueAt).toBeNull();
  });

  it('cancels through its owner', async () => {
    const { onCancel, onSave, user } = setup({ task: task() });
    await user.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onSave).not.toHaveBeenCalled();
  });
});
