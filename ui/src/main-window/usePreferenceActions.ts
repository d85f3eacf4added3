import { useState } from 'react';
import type { MainState } from './useMainState';
import { BackendApi } from '../bridge/api';
import { hourLabel } from '../components/format';
import type { Preferences } from '../core/types';

export function hyperfocusAnnouncement(minutes: number, preferences: Preferences, quietNow: boolean): string {
  if (minutes !== 0) return 'Hyperfocus activé.';
  if (quietNow) {
    return `Hyperfocus terminé. Horaires de silence : les rappels reprennent à ${hourLabel(preferences.quietEnd)}.`;
  }
  if (preferences.remindersEnabled) return 'Hyperfocus terminé. Les rappels reprennent.';
  return 'Hyperfocus terminé. Les rappels restent désactivés dans les paramètres.';
}

export interface PreferenceActionInputs
  extends Pick<
    MainState,
    'snapshotRef' | 'runAction' | 'runCommand' | 'installSnapshot' | 'setAnnouncement' | 'setPlatform'
  > {
  preferences: Preferences | null;
  quietNow: boolean;
  focusHeading: () => void;
}

export interface PreferenceActions {
  // The last answer about system notifications, shown beside their switch.
  notificationResult: string;
  setNotificationsEnabled: (enabled?: boolean) => void;
  setAutostartEnabled: (enabled: boolean) => void;
  setPrivacyMode: (enabled: boolean) => void;
  onHyperfocus: (minutes: number) => void;
}

// The switches shared by the settings, the welcome dialog and the focus view.
export function usePreferenceActions({
  snapshotRef,
  runAction,
  runCommand,
  installSnapshot,
  setAnnouncement,
  setPlatform,
  preferences,
  quietNow,
  focusHeading,
}: PreferenceActionInputs): PreferenceActions {
  const [notificationResult, setNotificationResult] = useState('');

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

  return { notificationResult, setNotificationsEnabled, setAutostartEnabled, setPrivacyMode, onHyperfocus };
}
