import { ModalDialog } from '../components/ModalDialog';
import type { Snapshot, Task } from '../core/types';
import { InlineError } from './ErrorBanner';

// The main window's one dialog at a time: the task editor or a confirmation.
export type DialogRequest =
  | { kind: 'edit'; task?: Task }
  | {
      kind: 'confirm';
      title: string;
      text: string;
      label: string;
      cancelLabel?: string;
      action: () => Promise<Snapshot>;
      afterSuccess?: () => void;
    };

export type ConfirmRequest = Extract<DialogRequest, { kind: 'confirm' }>;

interface ConfirmDialogProps {
  request: ConfirmRequest;
  busy: boolean;
  errorMessage: string;
  onClose: () => void;
  onConfirm: () => void;
}

export function ConfirmDialog({ request, busy, errorMessage, onClose, onConfirm }: ConfirmDialogProps) {
  return (
    <ModalDialog title={request.title} onClose={onClose} describedBy="confirm-text">
      <p id="confirm-text">{request.text}</p>
      <InlineError message={errorMessage} />
      <div className="dialog-actions">
        <button type="button" disabled={busy} onClick={onClose}>
          {request.cancelLabel ?? 'Annuler'}
        </button>
        <button type="button" className="primary" disabled={busy} onClick={onConfirm}>
          {request.label}
        </button>
      </div>
    </ModalDialog>
  );
}
