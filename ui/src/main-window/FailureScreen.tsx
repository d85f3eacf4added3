import { inShell } from '../bridge/bridge';

// Drawn instead of the views when no snapshot could be read.
export function FailureScreen({ onRetry }: { onRetry: () => void }) {
  const shell = inShell();
  return (
    <section className="empty-state">
      {shell ? (
        <>
          <h2>Tes données n’ont pas pu être ouvertes</h2>
          <p>Consulte le message ci-dessus, puis réessaie. Tes tâches existantes ne sont pas remplacées.</p>
        </>
      ) : (
        <>
          <h2>Ouvre l'application de bureau</h2>
          <p>
            Vantoli n’atteint sa base de données locale qu’à travers l’application de bureau. Pour retrouver tes
            tâches, démarre l’application en mode développement depuis le dossier du projet : <code>make run</code>
          </p>
        </>
      )}
      <button type="button" onClick={onRetry}>
        Réessayer
      </button>
    </section>
  );
}
