import { ModalDialog } from '../components/ModalDialog';
import { StatusLine, useSpokenAlert } from '../components/StatusLine';
import type { PlatformStatus, Preferences } from '../core/types';

export interface WelcomeDialogProps {
  preferences: Preferences;
  platform: PlatformStatus | null;
  busy: boolean;
  errorMessage: string;
  notificationResult: string;
  onPrivacy: (enabled: boolean) => void;
  onNotifications: (enabled?: boolean) => void;
  onAutostart: (enabled: boolean) => void;
  // Ends onboarding; the announcement is empty when the dialog is only closed.
  onFinish: (announcement: string) => void;
}

export const WELCOME_ANNOUNCEMENT = 'Bienvenue. Tu peux ajouter ta première tâche.';

const NBSP = '\u00a0';

function notificationLine(preferences: Preferences, notificationResult: string): string {
  if (notificationResult !== '') return notificationResult;
  return preferences.notificationsEnabled
    ? 'Notifications activées dans Vantoli.'
    : 'Notifications système désactivées. Tu peux continuer sans les activer.';
}

// Stays over the main window until the saved preferences say onboarding is done.
export function WelcomeDialog({
  preferences,
  platform,
  busy,
  errorMessage,
  notificationResult,
  onPrivacy,
  onNotifications,
  onAutostart,
  onFinish,
}: WelcomeDialogProps) {
  useSpokenAlert(errorMessage);
  return (
    <ModalDialog title="Bienvenue dans Vantoli" onClose={() => onFinish('')}>
      <p>
        Garde une seule tâche en cours et retrouve facilement où tu en étais. Tes données restent sur cet ordinateur.
      </p>
      <div className="onboarding-options">
        <h3>Tu choisis les rappels</h3>
        <p>
          Les notifications système sont facultatives. Tu peux aussi rester en mode calme et consulter les rappels dans
          Vantoli. Sous Windows, à partir du deuxième rappel, la notification reste affichée jusqu'à ta réponse ; tu peux
          changer cela dans les paramètres.
        </p>
        <p>
          Si les titres ne sont pas masqués, ils peuvent être visibles dans les notifications, y compris sur l'écran
          verrouillé selon le système.
        </p>
        <label className="check-label">
          <input
            type="checkbox"
            checked={preferences.privacyMode}
            disabled={busy}
            onChange={(event) => onPrivacy(event.currentTarget.checked)}
          />
          Masquer les titres dans les notifications système
        </label>
        <button type="button" disabled={busy} onClick={() => onNotifications(true)}>
          Autoriser les notifications
        </button>
        <StatusLine text={notificationLine(preferences, notificationResult)} />
        {errorMessage !== '' && (
          <p className="inline-error" role="alert">
            {errorMessage}
          </p>
        )}
        <label className="check-label">
          <input
            type="checkbox"
            checked={platform?.autostartEnabled ?? false}
            disabled={busy || platform === null}
            onChange={(event) => onAutostart(event.currentTarget.checked)}
          />
          Lancer Vantoli à l'ouverture de session
        </label>
        <p className="field-help">Désactivé tant que tu ne l'actives pas. Modifiable dans les paramètres.</p>
      </div>
      <p className="field-help">
        Fermer la fenêtre garde les rappels actifs si la zone de notification est disponible.{' '}
        {`«${NBSP}Quitter Vantoli${NBSP}»`} les arrête : clic droit sur l'icône de Vantoli près de l'horloge, ou en bas
        des paramètres quand cette icône n'existe pas.
      </p>
      <div className="dialog-actions">
        <button type="button" className="primary" disabled={busy} onClick={() => onFinish(WELCOME_ANNOUNCEMENT)}>
          Commencer
        </button>
      </div>
    </ModalDialog>
  );
}
