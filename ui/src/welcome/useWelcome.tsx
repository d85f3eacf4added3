import { useCallback, useState, type ReactNode } from 'react';
import type { PlatformStatus, Preferences, Snapshot } from '../core/types';
import { AnnouncementPanel } from './AnnouncementPanel';
import { readBrandSeen, storeBrandSeen } from './brandMark';
import { WelcomeDialog } from './WelcomeDialog';

export interface WelcomeInputs {
  snapshot: Snapshot | null;
  // Latest snapshot, read when onboarding ends.
  snapshotRef: { readonly current: Snapshot | null };
  busy: boolean;
  errorMessage: string;
  platform: PlatformStatus | null;
  notificationResult: string;
  savePreferences: (preferences: Preferences) => Promise<Snapshot>;
  runAction: (call: () => Promise<Snapshot>, text?: string) => Promise<boolean>;
  setPrivacyMode: (enabled: boolean) => void;
  setNotificationsEnabled: (enabled?: boolean) => void;
  setAutostartEnabled: (enabled: boolean) => void;
  showSettings: () => void;
  focusHeading: () => void;
}

export interface Welcome {
  brandSeen: boolean;
  markBrandSeen: () => void;
  // The brand announcement, for the main content (null when hidden).
  panel: ReactNode;
  // The welcome dialog, drawn after the other dialogs (null once onboarding is done).
  dialog: ReactNode;
}

// The main window's two one-time messages: the welcome dialog of a new user and the brand
// announcement of a user who finished onboarding before it.
export function useWelcome(inputs: WelcomeInputs): Welcome {
  const [brandSeen, setBrandSeen] = useState(readBrandSeen);
  const { snapshotRef, savePreferences, runAction, showSettings, focusHeading } = inputs;

  const markBrandSeen = useCallback(() => {
    setBrandSeen(true);
    storeBrandSeen();
  }, []);

  // Closing is not refused while an action runs; only the save is.
  const finish = useCallback(
    (announcement: string) => {
      markBrandSeen();
      const current = snapshotRef.current?.preferences;
      if (!current) return;
      void runAction(() => savePreferences({ ...current, onboardingDone: true }), announcement);
    },
    [markBrandSeen, runAction, savePreferences, snapshotRef],
  );

  const { snapshot } = inputs;
  const onboardingDone = snapshot?.preferences.onboardingDone ?? false;

  const panel =
    snapshot && onboardingDone && !brandSeen ? (
      <AnnouncementPanel
        onChooseTheme={() => {
          markBrandSeen();
          showSettings();
        }}
        onUnderstood={() => {
          markBrandSeen();
          focusHeading();
        }}
      />
    ) : null;

  const dialog =
    snapshot && !onboardingDone ? (
      <WelcomeDialog
        preferences={snapshot.preferences}
        platform={inputs.platform}
        busy={inputs.busy}
        errorMessage={inputs.errorMessage}
        notificationResult={inputs.notificationResult}
        onPrivacy={inputs.setPrivacyMode}
        onNotifications={inputs.setNotificationsEnabled}
        onAutostart={inputs.setAutostartEnabled}
        onFinish={finish}
      />
    ) : null;

  return { brandSeen, markBrandSeen, panel, dialog };
}
