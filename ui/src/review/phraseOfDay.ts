// One encouraging sentence per local day, shown in the main window's footer.
export const dailyPhrases: readonly string[] = [
  'Ton cerveau fonctionne à sa façon, et cette façon est valable.',
  'Les autres tâches peuvent attendre pendant que tu en fais une.',
  'Oublier une tâche ne veut pas dire que tu manques de volonté.',
  'Les pauses font partie du travail.',
  'Tu peux reprendre là où tu en étais, sans te justifier.',
  'Le bruit, la lumière et la fatigue comptent. Tu as le droit d’en tenir compte.',
  'Une liste écrite soulage la mémoire.',
  'Commencer par une petite étape, c’est commencer.',
  'Tu n’as pas à tout faire aujourd’hui.',
  'Certaines choses te demandent plus d’effort qu’à d’autres personnes, et certaines moins.',
  'Changer une habitude prend du temps, pour tout le monde.',
  'Un rappel n’est pas un reproche.',
  'Passer d’une tâche à une autre peut demander du temps. Ce temps compte aussi.',
  'Tes centres d’intérêt méritent du temps.',
  'Tu peux dire non pour te protéger.',
  'Une tâche terminée compte, même petite.',
  'Le repos n’a pas besoin d’être mérité.',
  'Tu peux demander que les consignes soient écrites.',
  'Voir beaucoup de monde dans une journée peut fatiguer. Tu peux te reposer ensuite.',
  'La concentration change d’un jour à l’autre. Demain peut être différent.',
  'Utiliser des outils qui t’aident est une bonne idée, pas une faiblesse.',
  'Se tromper d’heure ou d’étape peut arriver. Tu peux corriger et continuer.',
  'Prendre plus de temps que prévu n’enlève rien à ce que tu fais.',
  'Les détails que tu remarques ont de la valeur.',
  'Faire autrement, ce n’est pas mal faire.',
  'Un plan peut changer. Tu peux en faire un autre.',
  'Tu n’as pas besoin de tout réussir pour avancer.',
  'Dire ce dont tu as besoin aide les autres à t’aider.',
  'Quelques minutes de calme peuvent suffire pour reprendre.',
  'Ce que tu as fait hier reste fait.',
  'Tes efforts comptent, pas seulement les résultats.',
];

const DAY_MS = 86_400_000;

// The local date read as if it were a UTC date, so the sentence turns at local midnight and a
// date gives the same sentence in every time zone.
export function phraseOfDay(time: number): string {
  const local = new Date(time);
  const asUtc = new Date(0);
  // setUTCFullYear keeps years below 100 as they are, unlike Date.UTC.
  asUtc.setUTCFullYear(local.getFullYear(), local.getMonth(), local.getDate());
  const dayNumber = Math.floor(asUtc.getTime() / DAY_MS);
  const count = dailyPhrases.length;
  return dailyPhrases[((dayNumber % count) + count) % count];
}
