export interface AnnouncementPanelProps {
  onChooseTheme: () => void;
  onUnderstood: () => void;
}

export function AnnouncementPanel({ onChooseTheme, onUnderstood }: AnnouncementPanelProps) {
  return (
    <section className="native-answer" aria-label="Nouveau logo et nouvelles couleurs">
      <p>
        Nouveau logo et nouvelles couleurs : Clair reste crème et Sombre devient anthracite, avec des boutons verts.
        Très calme devient vert forêt (il coupe toujours le son, les notifications et la fenêtre de rappel).
      </p>
      <div className="button-row">
        <button type="button" onClick={onChooseTheme}>
          Choisir un thème
        </button>
        <button type="button" className="text-button" onClick={onUnderstood}>
          Compris
        </button>
      </div>
    </section>
  );
}
