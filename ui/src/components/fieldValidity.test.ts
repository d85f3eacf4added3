import { describe, expect, it } from 'vitest';
import { fieldMessage, frenchValidity } from './fieldValidity';

function numberField(min: string, max: string, value: string, required = true): HTMLInputElement {
  const field = document.createElement('input');
  field.type = 'number';
  field.min = min;
  field.max = max;
  field.step = '1';
  field.required = required;
  field.value = value;
  return field;
}

describe('French field messages', () => {
  it.each([
    ['1', '240', '0', 'Indique un nombre entier supérieur ou égal à 1.'],
    ['1', '240', '241', 'Indique un nombre entier inférieur ou égal à 240.'],
    ['0', '10080', '10081', 'Indique un nombre entier inférieur ou égal à 10\u202f080.'],
    ['0', '23', '2.5', 'Indique un nombre entier de 0 à 23.'],
    ['1', '100', '', 'Indique un nombre entier de 1 à 100.'],
    ['0', '23', '23', ''],
  ])('min %s, max %s, value "%s"', (min, max, value, message) => {
    expect(fieldMessage(numberField(min, max, value))).toBe(message);
  });

  it('sets the messages on the fields and clears them once the value passes', () => {
    const form = document.createElement('form');
    const field = numberField('1', '240', '0');
    const title = document.createElement('input');
    title.required = true;
    form.append(field, title);
    frenchValidity(form);
    expect(field.validationMessage).toBe('Indique un nombre entier supérieur ou égal à 1.');
    expect(title.validationMessage).toBe('Remplis ce champ.');
    field.value = '20';
    title.value = 'Un titre';
    frenchValidity(form);
    expect([field.validity.valid, title.validity.valid]).toEqual([true, true]);
  });
});
