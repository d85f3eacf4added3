// The records as the core's writer writes them (records.reference.json, which a core test
// keeps equal to the writer's output) against the interfaces of types.ts: the same keys in the
// same order, only the optional ones left out, and values of the declared types. The
// interfaces are read from the source, so a field renamed, added or moved on either side fails
// here.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const here = dirname(fileURLToPath(import.meta.url));
const source = readFileSync(join(here, 'types.ts'), 'utf8');
const reference = JSON.parse(readFileSync(join(here, 'records.reference.json'), 'utf8')) as Record<string, unknown>;

const file = ts.createSourceFile('types.ts', source, ts.ScriptTarget.ES2022, true);
const interfaces = new Map<string, ts.InterfaceDeclaration>();
const aliases = new Map<string, ts.TypeAliasDeclaration>();
file.statements.forEach((statement) => {
  if (ts.isInterfaceDeclaration(statement)) interfaces.set(statement.name.text, statement);
  if (ts.isTypeAliasDeclaration(statement)) aliases.set(statement.name.text, statement);
});

interface Property {
  name: string;
  optional: boolean;
  type: ts.TypeNode;
}

function propertiesOf(name: string): Property[] {
  const declaration = interfaces.get(name);
  if (!declaration) throw new Error(`types.ts has no interface ${name}`);
  return declaration.members.filter(ts.isPropertySignature).map((member) => ({
    name: member.name.getText(file),
    optional: member.questionToken !== undefined,
    type: member.type!,
  }));
}

// What the reference showed of each property: present or left out, and which members of a
// union it met, so that a reference that never shows a null cannot pass for one that does.
const seen = new Map<string, Set<string>>();
function note(path: string, what: string) {
  if (!seen.has(path)) seen.set(path, new Set());
  seen.get(path)!.add(what);
}

// The problems of a value against a type, none when it fits.
function problems(value: unknown, type: ts.TypeNode, path: string, record = true): string[] {
  if (ts.isUnionTypeNode(type)) {
    const fitting = type.types.filter((member) => problems(value, member, path, false).length === 0);
    if (fitting.length === 0) return [`${path}: ${JSON.stringify(value)} is not ${type.getText(file)}`];
    if (record) {
      fitting.forEach((member) => note(path, member.getText(file)));
      return problems(value, fitting[0], path, true);
    }
    return [];
  }
  if (ts.isLiteralTypeNode(type)) {
    if (type.literal.kind === ts.SyntaxKind.NullKeyword) return value === null ? [] : [`${path}: not null`];
    if (ts.isStringLiteral(type.literal)) return value === type.literal.text ? [] : [`${path}: not ${type.literal.text}`];
    throw new Error(`unexpected literal ${type.getText(file)}`);
  }
  switch (type.kind) {
    case ts.SyntaxKind.StringKeyword:
      return typeof value === 'string' ? [] : [`${path}: not a string`];
    case ts.SyntaxKind.NumberKeyword:
      return typeof value === 'number' && Number.isFinite(value) ? [] : [`${path}: not a number`];
    case ts.SyntaxKind.BooleanKeyword:
      return typeof value === 'boolean' ? [] : [`${path}: not a boolean`];
  }
  if (ts.isArrayTypeNode(type)) {
    if (!Array.isArray(value)) return [`${path}: not an array`];
    return value.flatMap((item, i) => problems(item, type.elementType, `${path}[${i}]`, record));
  }
  if (ts.isTypeReferenceNode(type)) {
    const name = type.typeName.getText(file);
    const alias = aliases.get(name);
    if (alias) return problems(value, alias.type, path, record);
    return objectProblems(value, name, record);
  }
  throw new Error(`unexpected type ${type.getText(file)} at ${path}`);
}

function objectProblems(value: unknown, name: string, record: boolean): string[] {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return [`${name}: not an object`];
  const properties = propertiesOf(name);
  const keys = Object.keys(value);
  const expected = properties.filter((p) => !p.optional || keys.includes(p.name)).map((p) => p.name);
  if (keys.join() !== expected.join()) return [`${name}: keys ${keys.join()} instead of ${expected.join()}`];
  return properties.flatMap((property) => {
    const path = `${name}.${property.name}`;
    if (!keys.includes(property.name)) {
      if (record) note(path, 'left out');
      return [];
    }
    if (record) note(path, 'present');
    return problems((value as Record<string, unknown>)[property.name], property.type, path, record);
  });
}

describe('the records of types.ts', () => {
  it('are laid out as the core writes them', () => {
    const written: [string, string][] = [
      ['snapshot', 'Snapshot'],
      ['emptySnapshot', 'Snapshot'],
      ['reminder', 'Notice'],
      ['platformStatus', 'PlatformStatus'],
    ];
    written.forEach(([entry, name]) => expect(objectProblems(reference[entry], name, true)).toEqual([]));
  });

  it('show every property, and each optional one both ways, in the reference', () => {
    const missing: string[] = [];
    ['Snapshot', 'Task', 'Subtask', 'Notice', 'Preferences', 'PlatformStatus'].forEach((name) =>
      propertiesOf(name).forEach((property) => {
        const path = `${name}.${property.name}`;
        const shown = seen.get(path) ?? new Set();
        if (!shown.has('present')) missing.push(`${path} present`);
        if (property.optional && !shown.has('left out')) missing.push(`${path} left out`);
        if (ts.isUnionTypeNode(property.type) && property.type.types.some((t) => t.getText(file) === 'null')) {
          property.type.types.forEach((member) => {
            if (!shown.has(member.getText(file))) missing.push(`${path} as ${member.getText(file)}`);
          });
        }
      }),
    );
    expect(missing).toEqual([]);
  });

  it('take the arguments under the keys the core reads, in its order', () => {
    const readerKeys = reference.readerKeys as Record<string, string[]>;
    expect(propertiesOf('TaskInput').map((p) => p.name)).toEqual(readerKeys.TaskInput);
    expect(propertiesOf('Preferences').map((p) => p.name)).toEqual(readerKeys.Preferences);
  });
});
