import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import type { MainState } from './useMainState';
import { BackendApi } from '../bridge/api';
import type { Task, TaskInput, TransitionAction } from '../core/types';
import type { DialogRequest } from './ConfirmDialog';
import type { ViewId } from './Navigation';

const TRANSITION_TEXTS: Record<TransitionAction, string> = {
  start: 'Tâche démarrée.',
  pause: 'Tâche mise en pause.',
  complete: 'Tâche terminée.',
  reopen: '',
};

export interface TaskActionInputs extends Pick<MainState, 'snapshotRef' | 'runAction'> {
  // The dialog shown now, read when the editor saves.
  dialogRef: { readonly current: DialogRequest | null };
  setDialog: (next: DialogRequest | null) => void;
  showView: (id: ViewId) => void;
  focusHeading: () => void;
}

export interface TaskActions {
  // The task just added, shown on its own above the list until dismissed.
  createdTaskId: string | null;
  dismissCreated: () => void;
  requestTransition: (task: Task, action: TransitionAction) => void;
  requestDelete: (task: Task) => void;
  saveTask: (input: TaskInput) => Promise<boolean>;
  // The task an edit has just saved, until its editor's dialog has closed.
  editedTaskRef: MutableRefObject<string | null>;
  editTask: (task: Task) => void;
  checkCardStep: (id: string, isDone: boolean) => void;
  checkFocusStep: (id: string, isDone: boolean) => void;
}

// What can be done to a task from the main window, with the confirmations that go first.
// The handlers stay the same from one render to the next, so that a card draws again only
// when its task changed.
export function useTaskActions({
  snapshotRef,
  runAction,
  dialogRef,
  setDialog,
  showView,
  focusHeading,
}: TaskActionInputs): TaskActions {
  const [createdTaskId, setCreatedTaskId] = useState<string | null>(null);
  const editedTaskRef = useRef<string | null>(null);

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
      if (ok && edited) editedTaskRef.current = edited.id;
      if (ok && !edited) {
        setDialog(null);
        setCreatedTaskId(createdId);
        showView('all');
      }
      return ok;
    },
    [dialogRef, runAction, setDialog, showView, snapshotRef],
  );

  const editTask = useCallback((chosen: Task) => setDialog({ kind: 'edit', task: chosen }), [setDialog]);

  const checkCardStep = useCallback(
    (id: string, isDone: boolean) => void runAction(() => BackendApi.subtask(id, isDone), 'Sous-tâche enregistrée.'),
    [runAction],
  );

  const checkFocusStep = (id: string, isDone: boolean) => void runAction(() => BackendApi.subtask(id, isDone));

  const dismissCreated = () => {
    setCreatedTaskId(null);
    focusHeading();
  };

  return {
    editedTaskRef,
    createdTaskId,
    dismissCreated,
    requestTransition,
    requestDelete,
    saveTask,
    editTask,
    checkCardStep,
    checkFocusStep,
  };
}
