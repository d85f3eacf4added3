import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useMainState } from './useMainState';
import { useReminderBanners } from '../banners/ReminderBanners';
import { BackendApi } from '../bridge/api';
import { ModalDialog } from '../components/ModalDialog';
import { useSpoken } from '../components/StatusLine';
import { hourLabel, inQuietHours } from '../components/format';
import type { Snapshot, Task } from '../core/types';
import { TaskEditor } from '../editor/TaskEditor';
import { FocusView } from '../focus/FocusView';
import { focusInView } from '../page/page';
import { focusHeading as giveHeadingFocus } from '../page/readerFocus';
import { TaskCard } from '../tasks/TaskCard';
import { TaskListSection } from '../tasks/TaskListSection';
import { endOfLocalDay, tasksForView, type ListView } from '../tasks/tasksForView';
import { DailyReview, phraseOfDay } from '../review';
import { useWelcome } from '../welcome';
import { SettingsView } from '../settings/SettingsView';
import { ConfirmDialog, type DialogRequest } from './ConfirmDialog';
import { ErrorBanner, InlineError } from './ErrorBanner';
import { FailureScreen } from './FailureScreen';
import { Navigation, centerSelectedNavItem, views, type ViewId } from './Navigation';
import { QUIT_FROM_SETTINGS_TEXT, quitConfirmation } from './quitConfirmation';
import { TopBar } from './TopBar';
import { useMainEvents } from './useMainEvents';
import { usePreferenceActions } from './usePreferenceActions';
import { useStepFocusReturn } from './useStepFocusReturn';
import { useTaskActions } from './useTaskActions';

const NBSP = '\u00a0';
// How long the focus waits for a far card's controls after an edit, on a loaded machine too.
const EDIT_FOCUS_WAIT_MS = 10_000;

const isListView = (id: ViewId): id is ListView => id === 'all' || id === 'today' || id === 'upcoming' || id === 'done';

export function MainApp() {
  const data = useMainState(BackendApi, true);
  // Also heard while a dialog leaves the region below outside the tree.
  useSpoken(data.announcement, data.announcementCount);
  const {
    snapshot,
    busy,
    errorMessage,
    snapshotRef,
    inFlightRef,
    refreshSnapshot,
    runAction,
    setAnnouncement,
    setNativeAnswer,
    setPlatform,
    setLoading,
  } = data;

  const [view, setView] = useState<ViewId>('now');
  const viewRef = useRef<ViewId>('now');
  useLayoutEffect(() => {
    viewRef.current = view;
  }, [view]);
  const [dialog, setDialogState] = useState<DialogRequest | null>(null);
  const dialogRef = useRef<DialogRequest | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const [headingRequest, setHeadingRequest] = useState(0);
  const headingRef = useRef<HTMLHeadingElement>(null);

  const setDialog = useCallback((next: DialogRequest | null) => {
    dialogRef.current = next;
    setDialogState(next);
  }, []);

  const focusHeading = useCallback(() => setHeadingRequest((count) => count + 1), []);

  useEffect(() => {
    const heading = headingRef.current;
    if (headingRequest > 0 && heading) giveHeadingFocus(heading);
  }, [headingRequest]);

  // From one list to another, the list shown leaves first and the page is laid out without it
  // before the next one is drawn, all before the next frame: a long list replaced by another
  // with no layout in between stayed in the web process (about 50 MB per switch at 10,000 tasks)
  // until a full collection.
  const [listLeft, setListLeft] = useState(false);
  const showView = useCallback(
    (id: ViewId) => {
      const change = () => {
        setView(id);
        setNativeAnswer('');
        focusHeading();
      };
      if (isListView(viewRef.current) && isListView(id) && id !== viewRef.current) {
        flushSync(() => setListLeft(true));
        void document.body.offsetHeight;
        flushSync(() => {
          setListLeft(false);
          change();
        });
      } else {
        change();
      }
      viewRef.current = id;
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

  useMainEvents({ ...data, dialogRef, setDialog, openNewTask, fetchPlatform, setNow });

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

  const {
    editedTaskRef,
    createdTaskId,
    dismissCreated,
    requestTransition,
    requestDelete,
    saveTask,
    editTask,
    checkCardStep: saveCardStep,
    checkFocusStep: saveFocusStep,
  } = useTaskActions({ snapshotRef, runAction, dialogRef, setDialog, showView, focusHeading });
  const returnToStep = useStepFocusReturn(busy);
  const checkCardStep = useCallback(
    (id: string, isDone: boolean) => {
      returnToStep();
      saveCardStep(id, isDone);
    },
    [returnToStep, saveCardStep],
  );
  const checkFocusStep = (id: string, isDone: boolean) => {
    returnToStep();
    saveFocusStep(id, isDone);
  };
  // Once an edit's dialog has closed, the focus goes to that task's "Modifier" wherever its card
  // now stands; the dialog itself falls back to the page heading when the card left the view.
  useEffect(() => {
    const edited = editedTaskRef.current;
    if (dialog !== null || edited === null) return;
    editedTaskRef.current = null;
    const editControl = () =>
      document
        .getElementById(`task-${edited}`)
        ?.closest('article')
        ?.querySelector<HTMLElement>(':is(button, [role="button"])[aria-label^="Modifier : "]') ?? null;
    const control = editControl();
    if (control) {
      focusInView(control);
      return;
    }
    // A card moved into a far run shows its heading first and its controls a moment later:
    // the focus waits for them, unless the user has moved it on by then.
    if (!document.getElementById(`task-${edited}`)) return;
    const waitingOn = document.activeElement;
    const observer = new MutationObserver(() => {
      if (document.activeElement !== waitingOn) {
        observer.disconnect();
        return;
      }
      const drawn = editControl();
      if (!drawn) return;
      observer.disconnect();
      focusInView(drawn);
    });
    observer.observe(document.body, { childList: true, subtree: true });
    const stop = window.setTimeout(() => observer.disconnect(), EDIT_FOCUS_WAIT_MS);
    return () => {
      window.clearTimeout(stop);
      observer.disconnect();
    };
  }, [dialog, editedTaskRef]);

  const { notificationResult, setNotificationsEnabled, setAutostartEnabled, setPrivacyMode, onHyperfocus } =
    usePreferenceActions({ ...data, preferences, quietNow, focusHeading });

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

  const cardProps = { onEdit: editTask, onDelete: requestDelete, onTransition: requestTransition, onCheck: checkCardStep };
  const renderCard = (task: Task) => <TaskCard key={task.id} task={task} busy={busy} {...cardProps} />;
  // In the lists the busy state comes from the list's disabled group.
  const listCard = useCallback(
    (task: Task) => (
      <TaskCard
        key={task.id}
        task={task}
        onEdit={editTask}
        onDelete={requestDelete}
        onTransition={requestTransition}
        onCheck={checkCardStep}
      />
    ),
    [checkCardStep, editTask, requestDelete, requestTransition],
  );

  const current = views.find((row) => row.id === view) ?? views[0];

  // The lists depend on the clock only through the end of the day.
  const dayEnd = endOfLocalDay(now);
  const tasks = snapshot?.tasks;
  const listView: ListView | null = isListView(view) && !listLeft ? view : null;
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
    if (listLeft && isListView(view)) return null;
    switch (view) {
      case 'now':
        return (
          <FocusView
            task={loaded.tasks.find((task) => task.status === 'in_progress') ?? null}
            preferences={loaded.preferences}
            busy={busy}
            onComplete={(task) => requestTransition(task, 'complete')}
            onPause={(task) => requestTransition(task, 'pause')}
            onEdit={editTask}
            onCheck={checkFocusStep}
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
                <button type="button" className="text-button" onClick={dismissCreated}>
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
          <Navigation view={view} todayCount={todayCount} onShow={showView} />
        </aside>
        <div className="workspace">
          <TopBar
            now={now}
            indicator={reminders.indicator}
            addPrimary={addPrimary}
            addDisabled={addDisabled}
            onAdd={openNewTask}
          />
          <main id="main-content" className="main-content">
            <div className="page-heading">
              <p className="eyebrow">TON ESPACE, TON RYTHME</p>
              {/* A new heading per view: WebKit tells assistive technology nothing when the
                  text of the focused heading changes. */}
              <h1 key={view} ref={headingRef} tabIndex={-1}>
                {current.label}
              </h1>
              <p className="muted">{current.description}</p>
            </div>
            <div className="sr-only" role="status" aria-live="polite">
              {/* A new paragraph for every announcement: WebKit tells assistive technology of an
                  added paragraph only, and the same text twice is still a new one. */}
              <p key={data.announcementCount}>{data.announcement}</p>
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
