import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeBridge';
import { GATHER_MS } from '../bridge/speak';
import { StatusLine } from './StatusLine';

let shell: FakeShell;
beforeEach(() => {
  vi.useFakeTimers();
  shell = installFakeShell();
});
afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
  shell.uninstall();
});

const said = () => {
  vi.advanceTimersByTime(GATHER_MS);
  return shell.callsOf('plugin:screen-reader|announce').map((args) => args.text);
};

describe('StatusLine', () => {
  it('keeps its status region and says each new text, not the first one', () => {
    const view = render(<StatusLine text="Rien à enregistrer." />);
    expect(view.getByRole('status')).toHaveTextContent('Rien à enregistrer.');
    expect(said()).toEqual([]);
    view.rerender(<StatusLine text="Enregistrement en cours…" />);
    expect(said()).toEqual(['Enregistrement en cours…']);
    view.rerender(<StatusLine text="" />);
    expect(said()).toEqual(['Enregistrement en cours…']);
  });

  it('says the same text again under a new count', () => {
    const view = render(<StatusLine text="" count={0} />);
    view.rerender(<StatusLine text="Tâche terminée." count={1} />);
    expect(said()).toEqual(['Tâche terminée.']);
    view.rerender(<StatusLine text="Tâche terminée." count={2} />);
    expect(said()).toEqual(['Tâche terminée.', 'Tâche terminée.']);
  });
});
