// Stand-in for the settings view, which is built later: it keeps the properties the main
// window hands to it.
import type { PlatformStatus, Preferences } from '../core/types';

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
