import { useEffect, useState } from 'react';
import type { Preferences, Task } from '../core/types';
import { formatDue, hourLabel, inQuietHours } from '../components/format';
import { SubtaskList } from '../tasks/SubtaskList';

// The view's own clock: often enough for the elapsed minutes and the end of a hyperfocus.
export const FOCUS_CLOCK_MS = 30_000;

export const HYPERFOCUS_CHOICES: ReadonlyArray<{ minutes: number; label: string }> = [
  { minutes: 20, label: '20 minutes' },
  { minutes: 40, label: '40 minutes' },
  { minutes: 60, label: '60 minutes' },
  { minutes: 120, label: '2 heures' },
];

const clockFormat = new Intl.DateTimeFormat('fr-FR', { hour: '2-digit', minute: '2-digit' });

export function clockText(time: number): string {
  return clockFormat.format(new Date(time));
}

export function elapsedText(startedAt: number | null, now: number): string {
  const minutes = startedAt === null ? 0 : Math.max(0, Math.floor((now - startedAt) / 60_000));
  return minutes < 1 ? 'moins d’une minute' : `${minutes} min depuis le démarrage`;
}

export function reminderHelpText(preferences: Preferences, now: number): string {
  if (!preferences.remindersEnabled) return 'Les rappels sont désactivés.';
  if (inQuietHours(now, preferences)) {
    return `Horaires de silence : aucun nouveau rappel avant ${hourLabel(preferences.quietEnd)}.`;
  }
  if (preferences.calmMode || preferences.theme === 'calm') {
    return 'Mode calme activé : les rappels restent discrets.';
  }
  return `Premier rappel après ${preferences.reminderMinutes[0]} minutes sans interaction dans Vantoli.`;
}

export interface FocusViewProps {
  task: Task | null | undefined;
  preferences: Preferences;
  busy: boolean;
  onComplete: (task: Task) => void;
  onPause: (task: Task) => void;
  onEdit: (task: Task) => void;
  onCheck: (stepId: string, isDone: boolean) => void;
  onHyperfocus: (minutes: number) => void;
  onChoose: () => void;
}

export function FocusView({
  task,
  preferences,
  busy,
  onComplete,
  onPause,
  onEdit,
  onCheck,
  onHyperfocus,
  onChoose,
}: FocusViewProps) {
  const [now, setNow] = useState(() => Date.now());
  const [minutes, setMinutes] = useState(40);

  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), FOCUS_CLOCK_MS);
    return () => window.clearInterval(timer);
  }, []);

  if (!task) {
    return (
      <section className="empty-focus">
        <span className="focus-symbol" aria-hidden="true">
          ◌
        </span>
        <h2>Une chose à la fois.</h2>
        <p>Aucune tâche en cours. Choisis celle à laquelle tu veux te consacrer.</p>
        <button type="button" className="primary" onClick={onChoose}>
          Choisir une tâche
        </button>
      </section>
    );
  }

  const hyperfocusUntil = preferences.hyperfocusUntil;
  const hyperfocusActive = hyperfocusUntil !== null && hyperfocusUntil > now;
  const startText = task.startedAt === null ? 'l’instant' : clockText(task.startedAt);

  return (
    <div className="focus-layout">
      <section className="focus-card" aria-labelledby="focus-title">
        <p className="eyebrow">TA TÂCHE EN COURS</p>
        <h2 id="focus-title">{task.title}</h2>
        <p className="muted">
          Commencée à {startText} · {elapsedText(task.startedAt, now)}
        </p>
        {task.note !== '' && (
          <div className="resume-note">
            <span className="note-label">Où j'en étais</span>
            <p>{task.note}</p>
          </div>
        )}
        <SubtaskList task={task} busy={busy} onCheck={onCheck} />
        {task.dueAt !== null && <p className="due">Échéance : {formatDue(task.dueAt)}</p>}
        <button type="button" className="primary complete-button" disabled={busy} onClick={() => onComplete(task)}>
          Terminée
        </button>
        <div className="focus-secondary">
          <button type="button" disabled={busy} onClick={() => onPause(task)}>
            Mettre en pause
          </button>
          <button type="button" className="text-button" disabled={busy} onClick={() => onEdit(task)}>
            Écrire une note / modifier
          </button>
        </div>
      </section>
      <aside className="focus-aside" aria-label="Gestion du calme">
        <span className="small-symbol" aria-hidden="true">
          ◷
        </span>
        <h2>Un peu de calme</h2>
        <p>Tu peux suspendre les rappels tout en gardant cette tâche en cours.</p>
        {hyperfocusActive ? (
          <>
            <p className="quiet-status">Hyperfocus jusqu'à {clockText(hyperfocusUntil)}</p>
            <button type="button" disabled={busy} onClick={() => onHyperfocus(0)}>
              Terminer l'hyperfocus
            </button>
          </>
        ) : (
          <>
            <label htmlFor="hyperfocus-minutes">Durée sans rappel</label>
            <select
              id="hyperfocus-minutes"
              value={minutes}
              onChange={(event) => setMinutes(Number(event.target.value))}
            >
              {HYPERFOCUS_CHOICES.map((choice) => (
                <option key={choice.minutes} value={choice.minutes}>
                  {choice.label}
                </option>
              ))}
            </select>
            <button type="button" disabled={busy} onClick={() => onHyperfocus(minutes)}>
              Activer l'hyperfocus
            </button>
          </>
        )}
        <p className="field-help">{reminderHelpText(preferences, now)}</p>
      </aside>
    </div>
  );
}
