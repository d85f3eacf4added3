import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent } from 'react';
import { createSubscriptions } from '../app/bootstrap';
import { LAYOUT_EVENT } from '../app/page';
import { useMainState } from '../app/useMainState';
import { useReminderBanners } from '../banners/ReminderBanners';
import { BackendApi } from '../bridge/api';
import { inShell } from '../bridge/bridge';
import { ModalDialog } from '../components/ModalDialog';
import { hourLabel, inQuietHours, isoWeek } from '../components/format';
import type { Preferences, Snapshot, Task, TaskInput, TransitionAction } from '../core/types';
import { TaskEditor } from '../editor/TaskEditor';
import { FocusView } from '../focus/FocusView';
import { TaskCard } from '../tasks/TaskCard';
import { TaskListSection } from '../tasks/TaskListSection';
import { endOfLocalDay, tasksForView, type ListView } from '../tasks/tasksForView';
import { DailyReview, phraseOfDay } from '../review';
import { useWelcome } from '../welcome';
import { SettingsView } from '../settings/SettingsView';

export type ViewId = 'now' | 'all' | 'today' | 'upcoming' | 'done' | 'review' | 'settings';

export interface ViewRow {
  id: ViewId;
  label: string;
  symbol: string;
  description: string;
}

export const views: readonly ViewRow[] = [
  { id: 'now', label: 'Maintenant', symbol: '\u25ce', description: 'Un seul point d’attention.' },
  {
    id: 'all',
    label: 'Toutes les tâches',
    symbol: '\u2261',
    description: 'Toutes les tâches que tu peux démarrer ou reprendre, quelle que soit leur date.',
  },
  { id: 'today', label: 'Aujourd’hui', symbol: '\u2600', description: 'Tes tâches du jour et celles sans date.' },
  { id: 'upcoming', label: 'À venir', symbol: '\u25a4', description: 'Les tâches prévues après aujourd’hui.' },
  { id: 'done', label: 'Terminées', symbol: '\u2713', description: 'Ce que tu as terminé, à ton rythme.' },
  { id: 'review', label: 'Bilan du jour', symbol: '\u25f4', description: 'Un aperçu de ta journée, sans jugement.' },
  { id: 'settings', label: 'Paramètres', symbol: '\u2699', description: 'Adapte Vantoli à tes besoins.' },
];

export type DialogRequest =
  | { kind: 'edit'; task?: Task }
  | {
      kind: 'confirm';
      title: string;
      text: string;
      label: string;
      cancelLabel?: string;
      action: () => Promise<Snapshot>;
      afterSuccess?: () => void;
    };

export type ConfirmRequest = Extract<DialogRequest, { kind: 'confirm' }>;

export const CLOCK_MS = 60_000;

const NBSP = '\u00a0';

const TRANSITION_TEXTS: Record<TransitionAction, string> = {
  start: 'Tâche démarrée.',
  pause: 'Tâche mise en pause.',
  complete: 'Tâche terminée.',
  reopen: '',
};

export const TRAY_UNAVAILABLE_TEXT =
  'Ici, fermer la fenêtre ne peut pas cacher Vantoli. Pour garder les rappels, réduis-la plutôt. Quitter les arrête jusqu’à la prochaine ouverture ; tes tâches sont enregistrées.';

export const QUIT_FROM_SETTINGS_TEXT =
  'Tes tâches sont enregistrées. Les rappels s’arrêtent jusqu’à la prochaine ouverture.';

export function weekBadgeText(now: number): string {
  const { week, year } = isoWeek(now);
  const calendarYear = new Date(now).getFullYear();
  return year === calendarYear ? `Semaine ${week}` : `Semaine ${week} de ${year}`;
}

const weekdayFormat = new Intl.DateTimeFormat('fr-FR', { weekday: 'long' });
const dayFormat = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });

export function weekdayText(now: number): string {
  const name = weekdayFormat.format(now);
  return name.charAt(0).toUpperCase() + name.slice(1);
}

export function dayText(now: number): string {
  const text = dayFormat.format(now);
  return text.startsWith('1 ') ? `1er ${text.slice(2)}` : text;
}

export function hyperfocusAnnouncement(minutes: number, preferences: Preferences, quietNow: boolean): string {
  if (minutes !== 0) return 'Hyperfocus activé.';
  if (quietNow) {
    return `Hyperfocus terminé. Horaires de silence : les rappels reprennent à ${hourLabel(preferences.quietEnd)}.`;
  }
  if (preferences.remindersEnabled) return 'Hyperfocus terminé. Les rappels reprennent.';
  return 'Hyperfocus terminé. Les rappels restent désactivés dans les paramètres.';
}

export function quitConfirmation(
  text: string,
  snapshot: () => Snapshot | null,
  cancelLabel?: string,
  api: BackendApi = BackendApi,
): ConfirmRequest {
  return {
    kind: 'confirm',
    title: 'Quitter Vantoli ?',
    text,
    label: 'Quitter Vantoli',
    cancelLabel,
    // Answers the snapshot already shown, so that installing it changes nothing.
    action: async () => {
      await api.quit();
      return snapshot() as Snapshot;
    },
  };
}

// Brings the selected navigation item to the middle of a row that scrolls sideways. Only the
// stacked layout has such a row; elsewhere it reads no layout, which would force one over
// every card just drawn.
export function centerSelectedNavItem(): void {
  if (document.documentElement.getAttribute('data-layout') !== 'stacked') return;
  const item = document.querySelector<HTMLElement>('.nav-item.selected');
  const parent = item?.parentElement;
  if (!item || !parent || parent.scrollWidth <= parent.clientWidth) return;
  const offset = item.getBoundingClientRect().left - parent.getBoundingClientRect().left;
  parent.scrollLeft += offset - (parent.clientWidth - item.offsetWidth) / 2;
}

// In the stacked layout the first item sticks to the start of the row and may cover the
// item that just took the focus.
export function keepNavItemClear(event: FocusEvent<HTMLElement>): void {
  const nav = event.currentTarget;
  const focused = event.target as HTMLElement;
  const first = nav.firstElementChild as HTMLElement | null;
  if (!first || focused === first || window.getComputedStyle(first).position !== 'sticky') return;
  window.requestAnimationFrame(() => {
    const overlap = first.getBoundingClientRect().right - focused.getBoundingClientRect().left;
    if (overlap > 0) nav.scrollLeft -= overlap + 8;
  });
}

function PlusIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" focusable="false">
      <path d="M8 2.5v11M2.5 8h11" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

function ErrorBanner({ message, onRefresh }: { message: string; onRefresh: () => void }) {
  return (
    <div className="error-banner" role="alert">
      <strong>L'action n'a pas abouti.</strong>
      <p>{message}</p>
      <button type="button" onClick={onRefresh}>
        Actualiser les données
      </button>
    </div>
  );
}

function InlineError({ message }: { message: string }) {
  if (message === '') return null;
  return (
    <p className="inline-error" role="alert">
      {message}
    </p>
  );
}

function FailureScreen({ onRetry }: { onRetry: () => void }) {
  const shell = inShell();
  return (
    <section className="empty-state">
      {shell ? (
        <>
          <h2>Tes données n’ont pas pu être ouvertes</h2>
          <p>Consulte le message ci-dessus, puis réessaie. Tes tâches existantes ne sont pas remplacées.</p>
        </>
      ) : (
        <>
          <h2>Ouvre l'application de bureau</h2>
          <p>
            Vantoli n’atteint sa base de données locale qu’à travers l’application de bureau. Pour retrouver tes
            tâches, démarre l’application en mode développement depuis le dossier du projet : <code>make run</code>
          </p>
        </>
      )}
      <button type="button" onClick={onRetry}>
        Réessayer
      </button>
    </section>
  );
}

export function MainApp() {
  const data = useMainState(BackendApi, true);
  const {
    snapshot,
    busy,
    errorMessage,
    snapshotRef,
    inFlightRef,
    refreshSnapshot,
    runAction,
    runCommand,
    installSnapshot,
    setAnnouncement,
    setNativeAnswer,
    setErrorMessage,
    setPlatform,
    setLoading,
  } = data;

  const [view, setView] = useState<ViewId>('now');
  const viewRef = useRef<ViewId>('now');
  viewRef.current = view;
  const [dialog, setDialogState] = useState<DialogRequest | null>(null);
  const dialogRef = useRef<DialogRequest | null>(null);
  const [createdTaskId, setCreatedTaskId] = useState<string | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const [headingRequest, setHeadingRequest] = useState(0);
  const [notificationResult, setNotificationResult] = useState('');
  const headingRef = useRef<HTMLHeadingElement>(null);

  const setDialog = useCallback((next: DialogRequest | null) => {
    dialogRef.current = next;
    setDialogState(next);
  }, []);

  const focusHeading = useCallback(() => setHeadingRequest((count) => count + 1), []);

  useEffect(() => {
    if (headingRequest > 0) headingRef.current?.focus();
  }, [headingRequest]);

  const showView = useCallback(
    (id: ViewId) => {
      setView(id);
      viewRef.current = id;
      setNativeAnswer('');
      focusHeading();
    },
    [focusHeading, setNativeAnswer],
  );

  const closeDialog = useCallback(() => {
    if (inFlightRef.current) return;
    setDialog(null);
  }, [inFlightRef, setDialog]);

  const openNewTask = useCallback(() => setDialog({ kind: 'edit' }), [setDialog]);

  const fetchPlatform = useCallback(
    (stillWanted: () => boolean) => {
      BackendApi.platform().then(
        (status) => {
          if (stillWanted()) setPlatform(status);
        },
        () => undefined,
      );
    },
    [setPlatform],
  );

  // Mounting: the first refresh, the platform status, the core's events, the clock and keys.
  useEffect(() => {
    const subscriptions = createSubscriptions();
    const alive = subscriptions.isAlive;
    refreshSnapshot();
    fetchPlatform(alive);
    const guard = subscriptions.guard;
    subscriptions.add(BackendApi.onChanged(guard(() => refreshSnapshot())));
    subscriptions.add(BackendApi.onReminder(guard(() => refreshSnapshot())));
    subscriptions.add(
      BackendApi.onQuickAdd(
        guard(() => {
          if (!snapshotRef.current?.preferences.onboardingDone) return;
          if (dialogRef.current || inFlightRef.current) return;
          openNewTask();
        }),
      ),
    );
    subscriptions.add(
      BackendApi.onTrayUnavailable(
        guard(() => {
          if (dialogRef.current) return;
          setDialog(quitConfirmation(TRAY_UNAVAILABLE_TEXT, () => snapshotRef.current, 'Garder Vantoli ouvert'));
        }),
      ),
    );
    subscriptions.add(
      BackendApi.onNativeAnswer(
        guard((text) => {
          setNativeAnswer(text);
          setAnnouncement(text);
        }),
      ),
    );
    subscriptions.add(
      BackendApi.onServiceError(
        guard((text) => {
          setErrorMessage(text);
          fetchPlatform(alive);
        }),
      ),
    );

    const clock = window.setInterval(() => setNow(Date.now()), CLOCK_MS);
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'n') return;
      if (!snapshotRef.current?.preferences.onboardingDone) return;
      event.preventDefault();
      if (dialogRef.current || inFlightRef.current) return;
      openNewTask();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener(LAYOUT_EVENT, centerSelectedNavItem);
    return () => {
      subscriptions.stop();
      window.clearInterval(clock);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener(LAYOUT_EVENT, centerSelectedNavItem);
    };
  }, [
    fetchPlatform,
    inFlightRef,
    openNewTask,
    refreshSnapshot,
    setAnnouncement,
    setDialog,
    setErrorMessage,
    setNativeAnswer,
    snapshotRef,
  ]);

  useLayoutEffect(() => {
    centerSelectedNavItem();
  }, [view]);

  // The settings show the desktop features as they are now.
  useEffect(() => {
    if (view === 'settings') fetchPlatform(() => viewRef.current === 'settings');
  }, [view, fetchPlatform]);

  const preferences = snapshot?.preferences ?? null;
  const quietNow = preferences !== null && preferences.remindersEnabled && inQuietHours(now, preferences);
  const calmActive = preferences !== null && (preferences.calmMode || preferences.theme === 'calm');

  const afterTransition = useCallback(
    (action: TransitionAction) => {
      if (action === 'start') {
        setCreatedTaskId(null);
        showView('now');
      } else {
        focusHeading();
      }
    },
    [focusHeading, showView],
  );

  const requestTransition = useCallback(
    (task: Task, action: TransitionAction) => {
      const other = snapshotRef.current?.tasks.find((candidate) => candidate.status === 'in_progress');
      const switching = action === 'start' && other !== undefined && other.id !== task.id;
      const confirmSwitch = action === 'reopen' || switching;
      const call = () => BackendApi.transition(task.id, task.version, action, confirmSwitch);
      if (switching) {
        setDialog({
          kind: 'confirm',
          title: 'Changer de tâche ?',
          text: `« ${other.title} » sera mise en pause. Tu pourras la reprendre plus tard.`,
          label: 'Mettre en pause et démarrer',
          action: call,
          afterSuccess: () => afterTransition('start'),
        });
      } else if (action === 'reopen') {
        setDialog({
          kind: 'confirm',
          title: 'Rouvrir cette tâche ?',
          text: `« ${task.title} » reviendra dans les tâches à faire.`,
          label: 'Rouvrir la tâche',
          action: call,
          afterSuccess: () => afterTransition('reopen'),
        });
      } else {
        void runAction(call, TRANSITION_TEXTS[action]).then((ok) => {
          if (ok) afterTransition(action);
        });
      }
    },
    [afterTransition, runAction, setDialog, snapshotRef],
  );

  const requestDelete = useCallback(
    (task: Task) => {
      setDialog({
        kind: 'confirm',
        title: 'Supprimer cette tâche ?',
        text: `« ${task.title} » et ses sous-tâches seront supprimées définitivement.`,
        label: 'Supprimer la tâche',
        action: () => BackendApi.delete(task.id, task.version),
        afterSuccess: focusHeading,
      });
    },
    [focusHeading, setDialog],
  );

  const saveTask = useCallback(
    async (input: TaskInput): Promise<boolean> => {
      const request = dialogRef.current;
      const edited = request?.kind === 'edit' ? request.task : undefined;
      const known = new Set((snapshotRef.current?.tasks ?? []).map((task) => task.id));
      let createdId: string | null = null;
      const ok = await runAction(
        async () => {
          if (edited) return BackendApi.update(edited.id, edited.version, input);
          const next = await BackendApi.create(input);
          createdId = next.tasks.find((task) => !known.has(task.id))?.id ?? null;
          return next;
        },
        edited ? 'Tâche enregistrée.' : 'Tâche ajoutée.',
      );
      if (ok && !edited) {
        setDialog(null);
        setCreatedTaskId(createdId);
        showView('all');
      }
      return ok;
    },
    [runAction, setDialog, showView, snapshotRef],
  );

  const onHyperfocus = (minutes: number) => {
    if (!preferences) return;
    const text = hyperfocusAnnouncement(minutes, preferences, quietNow);
    void runAction(() => BackendApi.hyperfocus(minutes), text).then((ok) => {
      if (ok) focusHeading();
    });
  };

  const setNotificationsEnabled = (enabled = true) => {
    const current = snapshotRef.current?.preferences;
    if (!current) return;
    void runCommand(async () => {
      if (enabled) {
        const answer = await BackendApi.requestNotifications();
        if (answer === 'denied') {
          const refused = 'Les notifications système sont refusées. Les rappels restent accessibles dans Vantoli.';
          setAnnouncement(refused);
          setNotificationResult(refused);
          return;
        }
      }
      installSnapshot(await BackendApi.preferences({ ...current, notificationsEnabled: enabled }));
      const result = enabled
        ? 'Notifications système activées dans Vantoli. Leur affichage dépend des autorisations du système.'
        : 'Notifications système désactivées.';
      setAnnouncement(result);
      setNotificationResult(result);
    });
  };

  const setAutostartEnabled = (enabled: boolean) => {
    void runCommand(
      async () => setPlatform(await BackendApi.autostart(enabled)),
      enabled ? 'Démarrage automatique activé.' : 'Démarrage automatique désactivé.',
    );
  };

  const setPrivacyMode = (enabled: boolean) => {
    const current = snapshotRef.current?.preferences;
    if (!current) return;
    void runAction(
      () => BackendApi.preferences({ ...current, privacyMode: enabled }),
      enabled
        ? 'Les titres sont masqués dans les notifications système.'
        : 'Les titres peuvent apparaître dans les notifications système.',
    );
  };

  const reminders = useReminderBanners({
    snapshot,
    busy,
    calmActive,
    quietNow,
    acknowledge: BackendApi.acknowledge,
    dismissNotice: BackendApi.dismissNotice,
    runAction,
    requestTransition,
    showNow: () => showView('now'),
    focusHeading,
    announce: setAnnouncement,
  });

  const welcome = useWelcome({
    snapshot,
    snapshotRef,
    busy,
    errorMessage,
    platform: data.platform,
    notificationResult,
    savePreferences: BackendApi.preferences,
    runAction,
    setPrivacyMode,
    setNotificationsEnabled,
    setAutostartEnabled,
    showSettings: () => showView('settings'),
    focusHeading,
  });

  // The card handlers stay the same from one render to the next, so that a card draws again
  // only when its task changed.
  const editCard = useCallback((chosen: Task) => setDialog({ kind: 'edit', task: chosen }), [setDialog]);
  const checkCardStep = useCallback(
    (id: string, isDone: boolean) => void runAction(() => BackendApi.subtask(id, isDone), 'Sous-tâche enregistrée.'),
    [runAction],
  );
  const cardProps = { onEdit: editCard, onDelete: requestDelete, onTransition: requestTransition, onCheck: checkCardStep };
  const renderCard = (task: Task) => <TaskCard key={task.id} task={task} busy={busy} {...cardProps} />;
  // In the lists the busy state comes from the list's disabled group.
  const listCard = useCallback(
    (task: Task) => (
      <TaskCard
        key={task.id}
        task={task}
        onEdit={editCard}
        onDelete={requestDelete}
        onTransition={requestTransition}
        onCheck={checkCardStep}
      />
    ),
    [checkCardStep, editCard, requestDelete, requestTransition],
  );

  const current = views.find((row) => row.id === view) ?? views[0];

  // The lists depend on the clock only through the end of the day.
  const dayEnd = endOfLocalDay(now);
  const tasks = snapshot?.tasks;
  const listView: ListView | null = view === 'all' || view === 'today' || view === 'upcoming' || view === 'done' ? view : null;
  const listTasks = useMemo(
    () => (tasks && listView ? tasksForView(tasks, listView, dayEnd) : []),
    [tasks, listView, dayEnd],
  );

  const listSection = (list: ListView, leaveOut: string | null) => (
    <TaskListSection
      view={list}
      label={views.find((row) => row.id === list)?.label ?? ''}
      tasks={listTasks}
      renderCard={listCard}
      hiddenTaskId={leaveOut}
      busy={busy}
    />
  );

  const viewContent = (loaded: Snapshot) => {
    switch (view) {
      case 'now':
        return (
          <FocusView
            task={loaded.tasks.find((task) => task.status === 'in_progress') ?? null}
            preferences={loaded.preferences}
            busy={busy}
            onComplete={(task) => requestTransition(task, 'complete')}
            onPause={(task) => requestTransition(task, 'pause')}
            onEdit={(task) => setDialog({ kind: 'edit', task })}
            onCheck={(id, isDone) => void runAction(() => BackendApi.subtask(id, isDone))}
            onHyperfocus={onHyperfocus}
            onChoose={() => showView('all')}
          />
        );
      case 'all': {
        const created = loaded.tasks.find((task) => task.id === createdTaskId && task.status !== 'done') ?? null;
        return (
          <>
            {created && (
              <section className="created-task" aria-label="Tâche ajoutée">
                <p role="status">Tâche ajoutée. Tu peux la démarrer quand tu le souhaites.</p>
                {renderCard(created)}
                <button
                  type="button"
                  className="text-button"
                  onClick={() => {
                    setCreatedTaskId(null);
                    focusHeading();
                  }}
                >
                  Masquer la confirmation d'ajout
                </button>
              </section>
            )}
            {listSection('all', created?.id ?? null)}
          </>
        );
      }
      case 'today':
      case 'upcoming':
      case 'done':
        return listSection(view, null);
      case 'review':
        return <DailyReview tasks={loaded.tasks} now={now} card={renderCard} />;
      case 'settings':
        return null;
    }
  };

  const todayCount = useMemo(() => (tasks ? tasksForView(tasks, 'today', dayEnd).length : null), [tasks, dayEnd]);
  const addPrimary = view === 'today' || view === 'upcoming' || view === 'done';
  const addDisabled = !snapshot || busy || !snapshot.preferences.onboardingDone;

  let statusLine: string | null = null;
  if (preferences && quietNow) {
    statusLine = `Horaires de silence : aucun nouveau rappel avant ${hourLabel(preferences.quietEnd)} (onglet Rappels).`;
  } else if (preferences && calmActive) {
    statusLine = `${preferences.theme === 'calm' ? 'Très calme' : 'Mode calme'} : rappels sans son, notification ni fenêtre, signalés en haut.`;
  }

  return (
    <>
      <div className="app-shell">
        <a className="skip-link" href="#main-content">
          Aller au contenu
        </a>
        <aside className="sidebar" aria-label="Navigation et application">
          <div className="brand" role="img" aria-label="Vantoli" />
          <p className="sidebar-caption">
            {`Une chose à${NBSP}la${NBSP}fois,`} <strong>à ton rythme.</strong>
          </p>
          {statusLine !== null && <p className="calm-status">{statusLine}</p>}
          <nav aria-label="Navigation principale" onFocus={keepNavItemClear}>
            {views.map((row) => (
              <button
                key={row.id}
                type="button"
                className={row.id === view ? 'nav-item selected' : 'nav-item'}
                aria-current={row.id === view ? 'page' : undefined}
                onClick={() => showView(row.id)}
              >
                <span className="nav-symbol" aria-hidden="true">
                  {row.symbol}
                </span>
                {row.label}
                {row.id === 'today' && todayCount !== null && (
                  <>
                    {' '}
                    <span className="nav-count" aria-label={`${todayCount} tâches`}>
                      {todayCount}
                    </span>
                  </>
                )}
              </button>
            ))}
          </nav>
        </aside>
        <div className="workspace">
          <header className="topbar">
            <span className="topbar-date">
              <span className="week-badge">{weekBadgeText(now)}</span>{' '}
              <span className="topbar-day">
                <span className="topbar-weekday">{weekdayText(now)}</span> {dayText(now)}
              </span>
            </span>
            <div className="button-row">
              {reminders.indicator}
              <button
                type="button"
                className={addPrimary ? 'primary add-button' : 'add-button'}
                disabled={addDisabled}
                onClick={openNewTask}
              >
                <PlusIcon />
                Nouvelle tâche <kbd>Ctrl / ⌘ N</kbd>
              </button>
            </div>
          </header>
          <main id="main-content" className="main-content">
            <div className="page-heading">
              <p className="eyebrow">TON ESPACE, TON RYTHME</p>
              <h1 ref={headingRef} tabIndex={-1}>
                {current.label}
              </h1>
              <p className="muted">{current.description}</p>
            </div>
            <div className="sr-only" role="status" aria-live="polite">
              {data.announcement}
            </div>
            {data.nativeAnswer !== '' && <p className="native-answer">{data.nativeAnswer}</p>}
            {welcome.panel}
            {errorMessage !== '' && <ErrorBanner message={errorMessage} onRefresh={refreshSnapshot} />}
            {data.loading && <p role="status">Ouverture de tes tâches…</p>}
            {!data.loading && !snapshot && (
              <FailureScreen
                onRetry={() => {
                  setLoading(true);
                  refreshSnapshot();
                }}
              />
            )}
            {snapshot && (
              <>
                {reminders.banners}
                {viewContent(snapshot)}
                <div className="settings-container" hidden={view !== 'settings'}>
                  <SettingsView
                    preferences={snapshot.preferences}
                    platform={data.platform}
                    now={now}
                    busy={busy}
                    onSave={(next) => runAction(() => BackendApi.preferences(next), 'Paramètres enregistrés.')}
                    onApply={(next) => runAction(() => BackendApi.preferences(next), 'Option appliquée.')}
                    onAutostart={setAutostartEnabled}
                    onNotifications={setNotificationsEnabled}
                    notificationResult={notificationResult}
                    onPrivacy={setPrivacyMode}
                    onQuit={() => {
                      const shown = snapshot;
                      setDialog(quitConfirmation(QUIT_FROM_SETTINGS_TEXT, () => shown));
                    }}
                  />
                </div>
              </>
            )}
          </main>
          <footer className="workspace-footer">Phrase du jour : {phraseOfDay(now)}</footer>
        </div>
      </div>
      {dialog?.kind === 'edit' && (
        <ModalDialog title={dialog.task ? 'Modifier la tâche' : 'Nouvelle tâche'} onClose={closeDialog}>
          <InlineError message={errorMessage} />
          <TaskEditor task={dialog.task} busy={busy} onSave={saveTask} onCancel={closeDialog} />
        </ModalDialog>
      )}
      {dialog?.kind === 'confirm' && (
        <ConfirmDialog
          request={dialog}
          busy={busy}
          errorMessage={errorMessage}
          onClose={closeDialog}
          onConfirm={async () => {
            const ok = await runAction(dialog.action);
            if (!ok) return;
            setDialog(null);
            dialog.afterSuccess?.();
          }}
        />
      )}
      {welcome.dialog}
    </>
  );
}

interface ConfirmDialogProps {
  request: ConfirmRequest;
  busy: boolean;
  errorMessage: string;
  onClose: () => void;
  onConfirm: () => void;
}

export function ConfirmDialog({ request, busy, errorMessage, onClose, onConfirm }: ConfirmDialogProps) {
  return (
    <ModalDialog title={request.title} onClose={onClose} describedBy="confirm-text">
      <p id="confirm-text">{request.text}</p>
      <InlineError message={errorMessage} />
      <div className="dialog-actions">
        <button type="button" disabled={busy} onClick={onClose}>
          {request.cancelLabel ?? 'Annuler'}
        </button>
        <button type="button" className="primary" disabled={busy} onClick={onConfirm}>
          {request.label}
        </button>
      </div>
    </ModalDialog>
  );
}
