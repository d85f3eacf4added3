const APP_ID = 'org.vantoli.Vantoli';

// What Vantoli keeps, where, and how to recover or erase it.
export function PrivacyNotice({ dataDir }: { dataDir: string }) {
  return (
    <div className="privacy-notice">
      <h3>Données locales</h3>
      <p>
        Vantoli conserve les titres, notes, dates, états, sous-tâches, paramètres et informations minimales de rappel
        sur cet ordinateur. Aucun compte, diagnostic, service cloud, suivi commercial ou envoi de télémétrie. Les mises
        à jour automatiques ne sont pas activées.
      </p>
      <h3>Conservation</h3>
      <p>
        Les tâches restent jusqu'à leur suppression. Un rappel auquel tu as répondu est effacé quand il a plus de 30
        jours. Vantoli fait ce ménage à son ouverture puis une fois par jour, seulement quand il est ouvert : un rappel
        peut donc rester un peu plus longtemps. Les rappels sans réponse restent disponibles. Supprimer une tâche
        supprime son historique.
      </p>
      <h3>Notifications et confidentialité</h3>
      <p>
        Les notifications sont facultatives et peuvent être désactivées dans l'onglet Notifications. Le système peut
        afficher leur contenu sur l'écran verrouillé. Le masquage des titres (onglet Notifications) réduit cette
        exposition. Le mode calme utilise un indicateur sans notification système ni fenêtre. Sous Windows, à partir du
        deuxième rappel, une notification peut proposer des boutons qui modifient la tâche ; elle n'en a pas quand les
        titres sont masqués.
      </p>
      <h3>Récupérer ou effacer les données</h3>
      <p>
        La base vantoli.sqlite3 est dans le dossier de données de ton compte système
        {dataDir !== '' ? (
          <>
            {' (son chemin contient ton nom de compte) : '}
            <code>{dataDir}</code>.
          </>
        ) : (
          <>
            . Son emplacement n'est pas disponible pour le moment : rouvre les paramètres pour l'afficher. Il se trouve
            en général dans <code>{`AppData\\Roaming\\${APP_ID}`}</code> sous Windows,{' '}
            <code>{`Library/Application Support/${APP_ID}`}</code> sous macOS et <code>{`.local/share/${APP_ID}`}</code>{' '}
            sous Linux.
          </>
        )}{' '}
        Quitte Vantoli avant toute copie ou suppression ; conserve aussi les fichiers -wal et -shm s'ils existent. En
        cas de problème, sauvegarde ce dossier avant de tenter une récupération. Ne supprime pas la base pour contourner
        une erreur.
      </p>
      <p>
        Pour effacer tes données, supprime volontairement ce dossier après sauvegarde. Cette suppression est
        définitive. La désinstallation seule ne garantit pas l'effacement de ce dossier. Vantoli retient aussi, dans un
        autre dossier, ton dernier thème et le fait que tu as vu l'annonce des couleurs (rien sur tes tâches) : sous
        Windows, <code>{`AppData\\Local\\${APP_ID}`}</code>.
      </p>
      <p>
        La base n'est pas chiffrée par Vantoli. Les personnes et logiciels autorisés à lire ton dossier utilisateur
        peuvent accéder aux données. Cette notice décrit le fonctionnement du logiciel ; elle ne constitue pas une
        certification juridique ou médicale.
      </p>
    </div>
  );
}
