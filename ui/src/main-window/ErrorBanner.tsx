import { useSpokenAlert } from '../components/StatusLine';

export function ErrorBanner({ message, onRefresh }: { message: string; onRefresh: () => void }) {
  // The failure's own words: the same ones the dialog's line says, said once when both show.
  useSpokenAlert(message);
  return (
    <div className="error-banner" role="alert">
      <strong>L'action n'a pas abouti.</strong>
      <p>{message}</p>
      <button type="button" onClick={onRefresh}>
        Actualiser les données
      </button>
    </div>
  );
}

// The same failure inside a dialog, where the banner behind it cannot be seen.
export function InlineError({ message }: { message: string }) {
  useSpokenAlert(message);
  if (message === '') return null;
  return (
    <p className="inline-error" role="alert">
      {message}
    </p>
  );
}
