import { useCallback, useEffect, useRef, useState } from 'react';
import { createSubscriptions } from '../bridge/bootstrap';
import { applyPagePreferences } from '../page/page';
import { DEFAULT_SNOOZE, SNOOZE_CHOICES } from '../banners/ReminderBanners';
import { BackendApi } from '../bridge/api';
import { inShell, invokeCommand } from '../bridge/bridge';
import { StatusLine, useSpokenAlert } from '../components/StatusLine';
import type { Snapshot, Task } from '../core/types';

export const FETCH_ERROR_TEXT = 'Le rappel n’a pas pu être ouvert. Tu peux ouvrir Vantoli.';
export const ANSWER_ERROR_TEXT = 'La réponse n’a pas été enregistrée. Réessaie ou ouvre Vantoli.';
export const OPEN_MAIN_ERROR_TEXT = 'Vantoli n’a pas pu être affiché. Utilise son icône ou relance l’application.';
export const ANSWERED_TEXT = 'Ta réponse est enregistrée.';

// A successful answer closes this window before the page hears of it: the shell says the
// confirmation in the main window when the answer succeeds and this window is closing by then.
function handOverConfirmation(): void {
  if (!inShell()) return;
  invokeCommand('plugin:screen-reader|say_after_call', { text: ANSWERED_TEXT }).catch(() => undefined);
}

export function questionText(snapshot: Snapshot | null, task: Task | null): string {
  if (!snapshot || !task) return 'Ouvre Vantoli pour retrouver tes tâches.';
  return snapshot.preferences.privacyMode ? 'Une tâche est en cours dans Vantoli.' : task.title;
}

// The small window of an escalated reminder. It only ever answers for the task in progress
// and never closes itself: the desktop side does, once the answer has changed something.
export function ReminderWindow() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [windowError, setWindowError] = useState('');
  useSpokenAlert(windowError);
  const [busy, setBusy] = useState(false);
  const [answered, setAnswered] = useState(false);
  const [snooze, setSnooze] = useState(DEFAULT_SNOOZE);
  const inFlight = useRef(false);
  const headingRef = useRef<HTMLHeadingElement>(null);

  // No sequence number: whichever answer arrives last is shown.
  const fetchWindowSnapshot = useCallback(() => {
    BackendApi.snapshot().then(setSnapshot, () => setWindowError(FETCH_ERROR_TEXT));
  }, []);

  useEffect(() => {
    if (snapshot) applyPagePreferences(snapshot.preferences, false);
  }, [snapshot]);

  useEffect(() => {
    const subscriptions = createSubscriptions();
    fetchWindowSnapshot();
    subscriptions.add(BackendApi.onChanged(subscriptions.guard(() => fetchWindowSnapshot())));
    subscriptions.add(
      BackendApi.onReminder(
        subscriptions.guard(() => {
          setAnswered(false);
          fetchWindowSnapshot();
        }),
      ),
    );
    return () => subscriptions.stop();
  }, [fetchWindowSnapshot]);

  const task = snapshot?.tasks.find((candidate) => candidate.status === 'in_progress') ?? null;

  const submitAnswer = async (call: () => Promise<Snapshot>) => {
    if (inFlight.current) return;
    inFlight.current = true;
    setBusy(true);
    setWindowError('');
    try {
      // Sent just before the answer: the shell gives the text to the page's next call.
      handOverConfirmation();
      setSnapshot(await call());
      setAnswered(true);
      window.requestAnimationFrame(() => headingRef.current?.focus());
    } catch (failure) {
      // Unlike the main window, a bridge error's own message is not shown here.
      setWindowError(typeof failure === 'string' ? failure : ANSWER_ERROR_TEXT);
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  };

  const openMain = () => {
    BackendApi.openMain().catch(() => setWindowError(OPEN_MAIN_ERROR_TEXT));
  };

  return (
    <main className="reminder-window">
      <p className="eyebrow">VANTOLI</p>
      <h1 ref={headingRef} tabIndex={-1}>
        {answered ? 'C’est enregistré.' : 'Tu es toujours sur cette tâche ?'}
      </h1>
      <StatusLine text={answered ? ANSWERED_TEXT : ''} />
      <p>{answered ? 'Tu peux continuer à ton rythme.' : questionText(snapshot, task)}</p>
      {windowError !== '' && (
        <p className="inline-error" role="alert">
          {windowError}
        </p>
      )}
      {!answered && task && (
        <div className="form-stack">
          <label htmlFor="window-snooze">Prochain rappel</label>
          <select
            id="window-snooze"
            value={snooze}
            onChange={(event) => setSnooze(Number(event.currentTarget.value))}
          >
            {SNOOZE_CHOICES.map((choice) => (
              <option key={choice.minutes} value={choice.minutes}>
                {choice.label}
              </option>
            ))}
          </select>
          <button
            type="button"
            className="primary"
            disabled={busy}
            onClick={() => void submitAnswer(() => BackendApi.acknowledge(task.id, snooze))}
          >
            Toujours dessus
          </button>
          <div className="button-row">
            <button
              type="button"
              disabled={busy}
              onClick={() => void submitAnswer(() => BackendApi.transition(task.id, task.version, 'pause'))}
            >
              Pause
            </button>
            <button
              type="button"
              disabled={busy}
              onClick={() => void submitAnswer(() => BackendApi.transition(task.id, task.version, 'complete'))}
            >
              Terminée
            </button>
          </div>
        </div>
      )}
      <button type="button" className="text-button" disabled={busy} onClick={openMain}>
        Ouvrir Vantoli
      </button>
    </main>
  );
}
