import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../test/fakeBridge';
import { GATHER_MS } from '../bridge/speak';
import { StatusLine, useSpokenAlert } from './StatusLine';
import { ErrorBanner, InlineError } from '../main-window/ErrorBanner';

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

function Alert({ text }: { text: string }) {
  useSpokenAlert(text);
  return text === '' ? null : <p role="alert">{text}</p>;
}

describe('useSpokenAlert', () => {
  it('says an alert as it appears and as it changes, and nothing when it empties', () => {
    const view = render(<Alert text="" />);
    expect(said()).toEqual([]);
    view.rerender(<Alert text="La tâche n’existe plus." />);
    expect(said()).toEqual(['La tâche n’existe plus.']);
    view.rerender(<Alert text="" />);
    view.rerender(<Alert text="Le titre est obligatoire." />);
    expect(said()).toEqual(['La tâche n’existe plus.', 'Le titre est obligatoire.']);
  });

  it('says a failure once when the banner and a dialog show it together', () => {
    render(
      <>
        <ErrorBanner message="La base locale est indisponible." onRefresh={() => undefined} />
        <InlineError message="La base locale est indisponible." />
      </>,
    );
    expect(said()).toEqual(['La base locale est indisponible.']);
  });
});
