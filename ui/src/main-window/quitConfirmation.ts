import { BackendApi } from '../bridge/api';
import type { Snapshot } from '../core/types';
import type { ConfirmRequest } from './ConfirmDialog';

export const TRAY_UNAVAILABLE_TEXT =
  'Ici, fermer la fenêtre ne peut pas cacher Vantoli. Pour garder les rappels, réduis-la plutôt. Quitter les arrête jusqu’à la prochaine ouverture ; tes tâches sont enregistrées.';

export const QUIT_FROM_SETTINGS_TEXT =
  'Tes tâches sont enregistrées. Les rappels s’arrêtent jusqu’à la prochaine ouverture.';

// The quit dialog, asked from the settings or when closing cannot hide the window.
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
