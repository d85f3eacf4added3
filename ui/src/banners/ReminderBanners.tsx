import { useEffect, useRef, useState, type ReactNode } from 'react';
import type { Notice, Snapshot, Task, TransitionAction } from '../core/types';
import { hourLabel } from '../components/format';

export const SNOOZE_CHOICES: ReadonlyArray<{ minutes: number; label: string }> = [
  { minutes: 20, label: 'Dans 20 minutes' },
  { minutes: 40, label: 'Dans 40 minutes' },
  { minutes: 60, label: 'Dans 60 minutes' },
];

export const DEFAULT_SNOOZE = 20;

// The newest open reminder whose task is still open; on equal times the snapshot's order wins.
export function currentNotice(snapshot: Snapshot): Notice | null {
  let best: Notice | null = null;
  for (const notice of snapshot.notices) {
    const task = snapshot.tasks.find((candidate) => candidate.id === notice.taskId);
    if (!task || task.status === 'done') continue;
    if (best === null || notice.emittedAt > best.emittedAt) best = notice;
  }
  return best;
}

export function resumeKey(taskId: string): string {
  return `resume:${taskId}`;
}

export interface BannerState {
  notice: Notice | null;
  noticeTask: Task | null;
  resumeTask: Task | null;
  indicatorKey: string | null;
  showResume: boolean;
  showReminder: boolean;
}

export function bannerState(
  snapshot: Snapshot,
  calmActive: boolean,
  revealedKey: string | null,
  answeredResumeTaskId: string | null,
): BannerState {
  const notice = currentNotice(snapshot);
  const noticeTask = notice ? (snapshot.tasks.find((task) => task.id === notice.taskId) ?? null) : null;
  const offered = snapshot.tasks.find((task) => task.id === snapshot.resumeTaskId);
  const resumeTask =
    offered && offered.id !== answeredResumeTaskId && offered.status === 'in_progress' ? offered : null;
  const key = resumeTask ? resumeKey(resumeTask.id) : null;
  const indicatorKey = notice ? notice.id : key;
  // A notice about the offered task (a resume reminder, say) speaks for it instead.
  const showResume =
    resumeTask !== null &&
    !snapshot.notices.some((candidate) => candidate.taskId === resumeTask.id) &&
    (!calmActive || revealedKey === key);
  const showReminder = notice !== null && noticeTask !== null && (revealedKey === notice.id || !calmActive);
  return { notice, noticeTask, resumeTask, indicatorKey, showResume, showReminder };
}

export interface QuietRecord {
  quiet: boolean;
  settingsKey: string;
}

export function quietSettingsKey(remindersEnabled: boolean, quietStart: number, quietEnd: number): string {
  return `${remindersEnabled}-${quietStart}-${quietEnd}`;
}

// Only a change of state under unchanged settings is an edge worth announcing: the first
// look after mounting, or a change the user just made in the settings, says nothing.
export function quietEdgeAnnouncement(
  previous: QuietRecord | null,
  current: QuietRecord,
  quietEnd: number,
): string | null {
  if (!previous || previous.settingsKey !== current.settingsKey || previous.quiet === current.quiet) {
    return null;
  }
  return current.quiet
    ? `Début des horaires de silence : aucun nouveau rappel avant ${hourLabel(quietEnd)}.`
    : 'Fin des horaires de silence : les rappels reprennent.';
}

export function ReminderIndicator({ onReveal }: { onReveal: () => void }) {
  return (
    <button type="button" className="text-button reminder-indicator" onClick={onReveal}>
      Un rappel disponible
    </button>
  );
}

export interface ResumeBannerProps {
  task: Task;
  busy: boolean;
  onResume: () => void;
  onPause: () => void;
}

export function ResumeBanner({ task, busy, onResume, onPause }: ResumeBannerProps) {
  return (
    <section className="resume-banner" aria-label="Reprise de session">
      <p>Tu travaillais sur « {task.title} ». Tu reprends ?</p>
      <div className="button-row">
        <button type="button" disabled={busy} onClick={onResume}>
          Reprendre
        </button>
        <button type="button" disabled={busy} onClick={onPause}>
          Mettre en pause
        </button>
      </div>
    </section>
  );
}

export interface ReminderBannerProps {
  notice: Notice;
  task: Task;
  busy: boolean;
  snooze: number;
  onSnoozeChange: (minutes: number) => void;
  onStillOn: () => void;
  onTransition: (action: TransitionAction) => void;
  onDismiss: () => void;
}

export function ReminderBanner({
  notice,
  task,
  busy,
  snooze,
  onSnoozeChange,
  onStillOn,
  onTransition,
  onDismiss,
}: ReminderBannerProps) {
  const running = task.status === 'in_progress';
  return (
    <section className="reminder-banner" aria-label="Rappel">
      <p>{notice.message}</p>
      {running && (
        <>
          <label htmlFor="banner-snooze">Prochain rappel</label>
          <select id="banner-snooze" value={snooze} onChange={(event) => onSnoozeChange(Number(event.target.value))}>
            {SNOOZE_CHOICES.map((choice) => (
              <option key={choice.minutes} value={choice.minutes}>
                {choice.label}
              </option>
            ))}
          </select>
        </>
      )}
      <div className="button-row">
        {running ? (
          <>
            <button type="button" disabled={busy} onClick={onStillOn}>
              Toujours dessus
            </button>
            <button type="button" disabled={busy} onClick={() => onTransition('pause')}>
              Pause
            </button>
          </>
        ) : (
          <button type="button" disabled={busy} onClick={() => onTransition('start')}>
            Démarrer
          </button>
        )}
        <button type="button" disabled={busy} onClick={() => onTransition('complete')}>
          Terminée
        </button>
        <button type="button" className="text-button" disabled={busy} onClick={onDismiss}>
          Fermer ce rappel
        </button>
      </div>
    </section>
  );
}

export interface ReminderBannerDeps {
  snapshot: Snapshot | null;
  busy: boolean;
  calmActive: boolean;
  quietNow: boolean;
  acknowledge: (taskId: string, minutes: number) => Promise<Snapshot>;
  dismissNotice: (id: string) => Promise<Snapshot>;
  runAction: (call: () => Promise<Snapshot>, text?: string) => Promise<boolean>;
  requestTransition: (task: Task, action: TransitionAction) => void;
  showNow: () => void;
  focusHeading: () => void;
  announce: (text: string) => void;
}

export interface ReminderBannerParts {
  // The top bar's indicator, or null when there is nothing to point to.
  indicator: ReactNode;
  // The banners drawn above the current view.
  banners: ReactNode;
}

// The main window's reminder state: what is revealed in calm mode, the resume offer already
// answered, the chosen delay, and the quiet-hours edges.
export function useReminderBanners(deps: ReminderBannerDeps): ReminderBannerParts {
  const { snapshot, busy, calmActive, quietNow } = deps;
  const [revealedKey, setRevealedKey] = useState<string | null>(null);
  const [answeredResumeTaskId, setAnsweredResumeTaskId] = useState<string | null>(null);
  const [snooze, setSnooze] = useState(DEFAULT_SNOOZE);

  const state = snapshot ? bannerState(snapshot, calmActive, revealedKey, answeredResumeTaskId) : null;
  const noticeId = state?.notice?.id ?? null;

  // A new current notice (or none) starts again from the default delay.
  const [snoozeNoticeId, setSnoozeNoticeId] = useState(noticeId);
  if (snoozeNoticeId !== noticeId) {
    setSnoozeNoticeId(noticeId);
    setSnooze(DEFAULT_SNOOZE);
  }

  const lastQuiet = useRef<QuietRecord | null>(null);
  const announce = deps.announce;
  useEffect(() => {
    if (!snapshot) return;
    const { remindersEnabled, quietStart, quietEnd } = snapshot.preferences;
    const current = { quiet: quietNow, settingsKey: quietSettingsKey(remindersEnabled, quietStart, quietEnd) };
    const text = quietEdgeAnnouncement(lastQuiet.current, current, quietEnd);
    if (text !== null) announce(text);
    lastQuiet.current = current;
  }, [snapshot, quietNow, announce]);

  if (!state) return { indicator: null, banners: null };

  const indicatorKey = state.indicatorKey;
  const indicator =
    indicatorKey === null ? null : (
      <ReminderIndicator
        onReveal={() => {
          setRevealedKey(indicatorKey);
          deps.showNow();
        }}
      />
    );

  const resumeTask = state.resumeTask;
  const notice = state.notice;
  const noticeTask = state.noticeTask;
  const banners = (
    <>
      {state.showResume && resumeTask && (
        <ResumeBanner
          task={resumeTask}
          busy={busy}
          onResume={async () => {
            const ok = await deps.runAction(() => deps.acknowledge(resumeTask.id, 20), 'Reprise enregistrée.');
            if (!ok) return;
            setAnsweredResumeTaskId(resumeTask.id);
            setRevealedKey(null);
            deps.focusHeading();
          }}
          onPause={() => deps.requestTransition(resumeTask, 'pause')}
        />
      )}
      {state.showReminder && notice && noticeTask && (
        <ReminderBanner
          notice={notice}
          task={noticeTask}
          busy={busy}
          snooze={snooze}
          onSnoozeChange={setSnooze}
          onStillOn={async () => {
            const ok = await deps.runAction(
              () => deps.acknowledge(notice.taskId, snooze),
              'Prochain rappel ajusté.',
            );
            if (!ok) return;
            setRevealedKey(null);
            deps.focusHeading();
          }}
          onTransition={(action) => deps.requestTransition(noticeTask, action)}
          onDismiss={async () => {
            const ok = await deps.runAction(() => deps.dismissNotice(notice.id), 'Rappel fermé.');
            if (!ok) return;
            setRevealedKey(null);
            deps.focusHeading();
          }}
        />
      )}
    </>
  );
  return { indicator, banners };
}
