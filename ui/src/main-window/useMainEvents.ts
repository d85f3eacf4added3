import { useEffect } from 'react';
import { createSubscriptions } from '../bridge/bootstrap';
import { LAYOUT_EVENT } from '../page/page';
import type { MainState } from './useMainState';
import { BackendApi } from '../bridge/api';
import type { DialogRequest } from './ConfirmDialog';
import { centerSelectedNavItem } from './Navigation';
import { TRAY_UNAVAILABLE_TEXT, quitConfirmation } from './quitConfirmation';

export const CLOCK_MS = 60_000;

export interface MainEventInputs
  extends Pick<
    MainState,
    'snapshotRef' | 'inFlightRef' | 'refreshSnapshot' | 'setAnnouncement' | 'setNativeAnswer' | 'setErrorMessage'
  > {
  dialogRef: { readonly current: DialogRequest | null };
  setDialog: (next: DialogRequest | null) => void;
  openNewTask: () => void;
  // Asks the platform status, installed while stillWanted() holds.
  fetchPlatform: (stillWanted: () => boolean) => void;
  setNow: (now: number) => void;
}

// Mounting: the first refresh, the platform status, the core's events, the clock and keys.
// Every input is stable, so that this runs once.
export function useMainEvents({
  snapshotRef,
  inFlightRef,
  refreshSnapshot,
  setAnnouncement,
  setNativeAnswer,
  setErrorMessage,
  dialogRef,
  setDialog,
  openNewTask,
  fetchPlatform,
  setNow,
}: MainEventInputs): void {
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
    dialogRef,
    fetchPlatform,
    inFlightRef,
    openNewTask,
    refreshSnapshot,
    setAnnouncement,
    setDialog,
    setErrorMessage,
    setNativeAnswer,
    setNow,
    snapshotRef,
  ]);
}
