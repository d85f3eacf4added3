import { useId, useRef, useState, type FormEvent } from 'react';
import { useSpokenAlert } from '../components/StatusLine';
import type { Task, TaskInput } from '../core/types';

function pad2(value: number): string {
  return String(value).padStart(2, '0');
}

// Local calendar date as the date field wants it (2026-03-05); empty without a time.
export function dateInputValue(time: number | null | undefined): string {
  if (time === null || time === undefined) return '';
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  const year = String(date.getFullYear()).padStart(4, '0');
  return `${year}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function timeInputValue(time: number | null | undefined): string {
  if (time === null || time === undefined) return '';
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  return `${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

// The due time of the form: null without a date, NaN when the fields give no real moment.
// Without a time the deadline is the last minute of the day.
export function dueFromFields(date: string, time: string): number | null {
  if (date === '') return null;
  const dateParts = /^(\d{4,})-(\d{2})-(\d{2})$/.exec(date);
  const timeParts = /^(\d{2}):(\d{2})(?::\d{2}(?:\.\d+)?)?$/.exec(time === '' ? '23:59' : time);
  if (!dateParts || !timeParts) return Number.NaN;
  const year = Number(dateParts[1]);
  const month = Number(dateParts[2]) - 1;
  const day = Number(dateParts[3]);
  const hours = Number(timeParts[1]);
  const minutes = Number(timeParts[2]);
  if (hours > 23 || minutes > 59) return Number.NaN;
  const due = new Date(2000, 0, 1, hours, minutes, 0, 0);
  // setFullYear keeps years below 100 as they are written.
  due.setFullYear(year, month, day);
  // A day the month does not have (31 April) would silently roll over.
  if (due.getFullYear() !== year || due.getMonth() !== month || due.getDate() !== day) {
    return Number.NaN;
  }
  return due.getTime();
}

export function stepTitles(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export interface TaskEditorProps {
  task?: Task | null;
  busy: boolean;
  onSave: (input: TaskInput) => Promise<boolean>;
  onCancel: () => void;
}

export function TaskEditor({ task, busy, onSave, onCancel }: TaskEditorProps) {
  const prefix = useId();
  const editing = task !== null && task !== undefined;
  const [title, setTitle] = useState(task?.title ?? '');
  const [note, setNote] = useState(task?.note ?? '');
  const [date, setDate] = useState(dateInputValue(task?.dueAt));
  const [time, setTime] = useState(timeInputValue(task?.dueAt));
  const [steps, setSteps] = useState(task ? task.subtasks.map((step) => step.title).join('\n') : '');
  const [message, setMessage] = useState('');
  useSpokenAlert(message);
  const [titleRefused, setTitleRefused] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(editing);
  const dateRef = useRef<HTMLInputElement>(null);
  const timeRef = useRef<HTMLInputElement>(null);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const dueAt = dueFromFields(date, time);
    const trimmedTitle = title.trim();
    if (trimmedTitle === '') {
      setTitleRefused(true);
      setMessage('Ajoute un titre pour enregistrer la tâche.');
      return;
    }
    // A half-typed or impossible date has no value at all: only the field knows it holds one.
    const unreadable = [dateRef.current, timeRef.current].some((field) => field?.validity.badInput);
    if (unreadable || (dueAt !== null && !Number.isFinite(dueAt))) {
      setMessage('Vérifie la date limite.');
      return;
    }
    setMessage('');
    const saved = await onSave({
      title: trimmedTitle,
      note: note.trim(),
      dueAt,
      subtasks: stepTitles(steps),
    });
    if (saved) onCancel();
  };

  const ids = {
    title: `${prefix}-title`,
    date: `${prefix}-date`,
    time: `${prefix}-time`,
    note: `${prefix}-note`,
    steps: `${prefix}-steps`,
  };

  return (
    // The form's checks are ours, so that its messages are French whatever the desktop's locale.
    <form className="form-stack" noValidate onSubmit={submit}>
      <label htmlFor={ids.title}>
        Que veux-tu faire ? <span className="muted">(obligatoire)</span>
      </label>
      <input
        id={ids.title}
        type="text"
        // Not `required`: WebKit reads an empty required field as invalid from the start, and a
        // reader says so before anything was typed. Invalid only once a save was refused for it.
        aria-required="true"
        aria-invalid={titleRefused && title.trim() === '' ? true : undefined}
        maxLength={240}
        placeholder="Par exemple : préparer le rendez-vous"
        value={title}
        onChange={(event) => setTitle(event.target.value)}
      />
      <details open={detailsOpen} onToggle={(event) => setDetailsOpen(event.currentTarget.open)}>
        {/* Named as an expandable button: WebKit gives a summary no role of its own. */}
        <summary role="button" aria-expanded={detailsOpen}>
          Ajouter des détails facultatifs
        </summary>
        <div className="form-stack details-content">
          <div className="form-grid">
            <label htmlFor={ids.date}>Date limite</label>
            <input
              id={ids.date}
              ref={dateRef}
              type="date"
              value={date}
              onChange={(event) => setDate(event.target.value)}
            />
            <label htmlFor={ids.time}>Heure facultative</label>
            <input
              id={ids.time}
              ref={timeRef}
              type="time"
              value={time}
              disabled={date === ''}
              onChange={(event) => setTime(event.target.value)}
            />
          </div>
          <p className="field-help">Sans heure, la date limite est fixée à 23 h 59, heure locale.</p>
          <label htmlFor={ids.note}>Où j'en étais</label>
          <textarea
            id={ids.note}
            rows={3}
            maxLength={4000}
            placeholder="Une note pour reprendre facilement"
            value={note}
            onChange={(event) => setNote(event.target.value)}
          />
          <label htmlFor={ids.steps}>Sous-tâches — une par ligne</label>
          <textarea
            id={ids.steps}
            rows={4}
            maxLength={24000}
            value={steps}
            onChange={(event) => setSteps(event.target.value)}
          />
        </div>
      </details>
      {message !== '' && (
        <p role="alert" className="inline-error">
          {message}
        </p>
      )}
      <div className="dialog-actions">
        <button type="button" onClick={onCancel} disabled={busy}>
          Annuler
        </button>
        <button type="submit" className="primary" disabled={busy}>
          {busy ? 'Enregistrement…' : editing ? 'Enregistrer' : 'Ajouter la tâche'}
        </button>
      </div>
    </form>
  );
}
