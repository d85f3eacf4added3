// The web view's own messages for a field's limits follow the desktop's locale (English under
// LANG=C), so the fields carry French texts of ours with the same limits; the web view shows
// them in its own bubble.

const numberText = (value: string) => {
  const number = Number(value);
  return value === '' || Number.isNaN(number) ? value : new Intl.NumberFormat('fr-FR').format(number);
};

// The French message for a field that fails its limits, or '' when it passes them. The
// field's own custom message is left out of the test.
export function fieldMessage(field: HTMLInputElement): string {
  field.setCustomValidity('');
  const validity = field.validity;
  if (validity.valid) return '';
  if (field.type !== 'number') return validity.valueMissing ? 'Remplis ce champ.' : '';
  const min = numberText(field.min);
  const max = numberText(field.max);
  const kind = field.step === '' || field.step === '1' ? 'un nombre entier' : 'un nombre';
  if (validity.rangeUnderflow) return `Indique ${kind} supérieur ou égal à ${min}.`;
  if (validity.rangeOverflow) return `Indique ${kind} inférieur ou égal à ${max}.`;
  // Missing, unreadable or with decimals: the whole range is the clearest answer.
  if (min !== '' && max !== '') return `Indique ${kind} de ${min} à ${max}.`;
  return `Indique ${kind}.`;
}

// Brings every field inside `root` to its French message (none when it passes its limits).
export function frenchValidity(root: ParentNode): void {
  for (const field of root.querySelectorAll<HTMLInputElement>('input')) {
    field.setCustomValidity(fieldMessage(field));
  }
}
