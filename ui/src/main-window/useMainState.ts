import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { BackendApi } from '../bridge/api';
import type { PlatformStatus, Snapshot } from '../core/types';
import { errorText } from '../bridge/bootstrap';
import { applyPagePreferences } from '../page/page';
import { keepUnchanged } from '../core/keepUnchanged';

export interface MainState {
  snapshot: Snapshot | null;
  loading: boolean;
  errorMessage: string;
  announcement: string;
  // Counts every announcement, so that the same text twice still changes the live region.
  announcementCount: number;
  nativeAnswer: string;
  busy: boolean;
  platform: PlatformStatus | null;
  // Latest values, for handlers registered once at mounting.
  snapshotRef: { readonly current: Snapshot | null };
  inFlightRef: { readonly current: boolean };
  refreshSnapshot(): void;
  runAction(call: () => Promise<Snapshot>, text?: string): Promise<boolean>;
  runCommand(call: () => Promise<unknown>, text?: string): Promise<void>;
  // For calls made inside runCommand that answer a snapshot: drops any refresh in flight.
  installSnapshot(snapshot: Snapshot): void;
  setLoading(loading: boolean): void;
  setErrorMessage(message: string): void;
  setAnnouncement(text: string): void;
  setNativeAnswer(text: string): void;
  setPlatform(platform: PlatformStatus | null): void;
}

// The main window's data state: it only ever shows the snapshot the core sent last.
// storeTheme: the main window keeps the theme in local storage for the next start.
export function useMainState(api: BackendApi = BackendApi, storeTheme = true): MainState {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [loading, setLoading] = useState(true);
  const [errorMessage, setErrorMessage] = useState('');
  const [announced, setAnnounced] = useState({ text: '', count: 0 });
  const setAnnouncement = useCallback((text: string) => setAnnounced((last) => ({ text, count: last.count + 1 })), []);
  const [nativeAnswer, setNativeAnswer] = useState('');
  const [busy, setBusy] = useState(false);
  const [platform, setPlatform] = useState<PlatformStatus | null>(null);

  const snapshotRef = useRef<Snapshot | null>(null);
  const inFlightRef = useRef(false);
  const refreshSequence = useRef(0);
  const apiRef = useRef(api);
  useLayoutEffect(() => {
    apiRef.current = api;
  }, [api]);

  const install = useCallback((answer: Snapshot) => {
    const next = keepUnchanged(snapshotRef.current, answer);
    snapshotRef.current = next;
    setSnapshot(next);
  }, []);

  useEffect(() => {
    if (snapshot) applyPagePreferences(snapshot.preferences, storeTheme);
  }, [snapshot, storeTheme]);

  // A refresh overtaken by a newer snapshot is given up: in a long list its answer is tens of
  // megabytes once parsed, for nothing. Giving up one already answered does nothing.
  const refreshCall = useRef<AbortController | null>(null);
  const dropRefresh = useCallback(() => {
    refreshCall.current?.abort();
    refreshCall.current = null;
  }, []);

  const refreshSnapshot = useCallback(() => {
    refreshSequence.current += 1;
    const number = refreshSequence.current;
    const current = () => number === refreshSequence.current;
    dropRefresh();
    const call = new AbortController();
    refreshCall.current = call;
    apiRef.current.snapshot(call.signal).then(
      (next) => {
        if (!current()) return;
        install(next);
        setErrorMessage('');
        setLoading(false);
      },
      (failure: unknown) => {
        if (!current()) return;
        setErrorMessage(errorText(failure));
        setLoading(false);
      },
    );
  }, [dropRefresh, install]);

  const installSnapshot = useCallback(
    (next: Snapshot) => {
      refreshSequence.current += 1;
      dropRefresh();
      install(next);
    },
    [dropRefresh, install],
  );

  const runAction = useCallback(
    async (call: () => Promise<Snapshot>, text = ''): Promise<boolean> => {
      if (inFlightRef.current) return false;
      inFlightRef.current = true;
      setBusy(true);
      setErrorMessage('');
      setNativeAnswer('');
      try {
        const next = await call();
        installSnapshot(next);
        setAnnouncement(text);
        return true;
      } catch (failure) {
        setErrorMessage(errorText(failure));
        // Bring the view up to date with what the core kept; unordered on purpose.
        apiRef.current.snapshot().then(install, () => undefined);
        return false;
      } finally {
        inFlightRef.current = false;
        setBusy(false);
      }
    },
    [install, installSnapshot, setAnnouncement],
  );

  const runCommand = useCallback(
    async (call: () => Promise<unknown>, text = ''): Promise<void> => {
      if (inFlightRef.current) return;
      inFlightRef.current = true;
      setBusy(true);
      setErrorMessage('');
      try {
        await call();
        if (text !== '') setAnnouncement(text);
      } catch (failure) {
        setErrorMessage(errorText(failure));
      } finally {
        inFlightRef.current = false;
        setBusy(false);
      }
    },
    [setAnnouncement],
  );

  return {
    snapshot,
    loading,
    errorMessage,
    announcement: announced.text,
    announcementCount: announced.count,
    nativeAnswer,
    busy,
    platform,
    snapshotRef,
    inFlightRef,
    refreshSnapshot,
    runAction,
    runCommand,
    installSnapshot,
    setLoading,
    setErrorMessage,
    setAnnouncement,
    setNativeAnswer,
    setPlatform,
  };
}
