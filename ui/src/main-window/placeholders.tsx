// Stand-ins for the settings view, the daily review, the welcome dialog and the phrase of the
// day, which are built later: each keeps the properties the main window hands to it.
import type { ReactNode } from 'react';
import { ModalDialog } from '../components/ModalDialog';
import type { PlatformStatus, Preferences, Task } from '../core/types';

export interface SettingsViewProps {
  preferences: Preferences;
  platform: PlatformStatus | null;
  now: number;
  busy: boolean;
  onSave: (preferences: Preferences) => void;
  onApply: (preferences: Preferences) => void;
  onAutostart: (enabled: boolean) => void;
  onNotifications: (enabled?: boolean) => void;
  notificationResult: string;
  onPrivacy: (enabled: boolean) => void;
  onQuit: () => void;
}

export function SettingsView(_props: SettingsViewProps) {
  return (
    <section className="settings-view" aria-labelledby="settings-placeholder-title">
      <h2 id="settings-placeholder-title">Paramètres</h2>
    </section>
  );
}

export interface DailyReviewProps {
  tasks: Task[];
  now: number;
  card: (task: Task) => ReactNode;
}

export function DailyReview(_props: DailyReviewProps) {
  return (
    <section className="daily-review" aria-labelledby="review-placeholder-title">
      <h2 id="review-placeholder-title">Bilan du jour</h2>
    </section>
  );
}

export interface WelcomeDialogProps {
  // Ends onboarding; the announcement is empty when the dialog is only closed.
  onFinish: (announcement: string) => void;
}

export function WelcomeDialog({ onFinish }: WelcomeDialogProps) {
  return (
    <ModalDialog title="Bienvenue dans Vantoli" onClose={() => onFinish('')}>
      {null}
    </ModalDialog>
  );
}

export function phraseOfDay(_time: number): string {
  return '';
}
