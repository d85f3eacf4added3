import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { ModalDialog } from './ModalDialog';

// An owner with an opener button and a page heading, as in the main window.
function Owner({
  refuseClose = false,
  removeOpener = false,
  content,
}: {
  refuseClose?: boolean;
  removeOpener?: boolean;
  content?: React.ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const [openerShown, setOpenerShown] = useState(true);
  return (
    <>
      <main id="main-content">
        <h1 tabIndex={-1}>Maintenant</h1>
      </main>
      {openerShown && (
        <button
          type="button"
          onClick={() => {
            setOpen(true);
            if (removeOpener) setOpenerShown(false);
          }}
        >
          Ouvrir
        </button>
      )}
      {open && (
        <ModalDialog title="Supprimer cette tâche ?" describedBy="confirm-text" onClose={() => !refuseClose && setOpen(false)}>
          {content ?? <p id="confirm-text">Texte</p>}
          <button type="button" onClick={() => setOpen(false)}>
            Annuler
          </button>
        </ModalDialog>
      )}
    </>
  );
}

describe('ModalDialog', () => {
  it('is labelled by its heading, described when asked, and opened as a modal', async () => {
    render(<Owner />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    const dialog = screen.getByRole('dialog', { name: 'Supprimer cette tâche ?' });
    expect(dialog).toHaveAttribute('open');
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog).toHaveAccessibleDescription('Texte');
    expect(screen.getByRole('heading', { level: 2, name: 'Supprimer cette tâche ?' })).toBeInTheDocument();
  });

  it('focuses Fermer in a dialog without fields, and the first field otherwise', async () => {
    const { unmount } = render(<Owner />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(screen.getByRole('button', { name: 'Fermer cette boîte' })).toHaveFocus();
    expect(screen.getByRole('button', { name: 'Fermer cette boîte' })).toHaveTextContent('Fermer');
    unmount();

    render(
      <Owner
        content={
          <>
            <input aria-label="Désactivé" disabled />
            <label>
              Titre <input />
            </label>
          </>
        }
      />,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    expect(screen.getByRole('textbox', { name: 'Titre' })).toHaveFocus();
  });

  it('takes the first field in document order, whatever its kind', () => {
    render(
      <ModalDialog title="Nouvelle tâche" onClose={() => undefined}>
        <button type="button">Avant</button>
        <textarea aria-label="Note" />
        <input aria-label="Titre" />
      </ModalDialog>,
    );
    expect(screen.getByRole('textbox', { name: 'Note' })).toHaveFocus();
  });

  it('gives the focus back to the opener when it goes', async () => {
    render(<Owner />);
    const opener = screen.getByRole('button', { name: 'Ouvrir' });
    await userEvent.click(opener);
    await userEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(opener).toHaveFocus();
  });

  it('focuses the page heading when the opener has disappeared', async () => {
    render(<Owner removeOpener />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    await userEvent.click(screen.getByRole('button', { name: 'Fermer cette boîte' }));
    expect(screen.getByRole('heading', { level: 1 })).toHaveFocus();
  });

  it('hands Escape and the cancel request to its owner, who may refuse', async () => {
    render(<Owner refuseClose />);
    await userEvent.click(screen.getByRole('button', { name: 'Ouvrir' }));
    await userEvent.keyboard('{Escape}');
    const dialog = screen.getByRole('dialog');
    const cancel = new Event('cancel', { cancelable: true });
    fireEvent(dialog, cancel);
    expect(cancel.defaultPrevented).toBe(true);
    expect(dialog).toHaveAttribute('open');
  });

  it('closes on Escape when the owner agrees', async () => {
    const onClose = vi.fn();
    render(<ModalDialog title="Titre" onClose={onClose} />);
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps Tab inside, skipping hidden and closed-details elements but not their summary', async () => {
    render(
      <ModalDialog title="Nouvelle tâche" onClose={() => undefined}>
        <input aria-label="Titre" />
        <details>
          <summary>Plus d’options</summary>
          <input aria-label="Caché dans les détails" />
        </details>
        <div hidden>
          <button type="button">Caché</button>
        </div>
        <button type="button" disabled>
          Inactif
        </button>
        <button type="button">Enregistrer</button>
      </ModalDialog>,
    );
    const title = screen.getByRole('textbox', { name: 'Titre' });
    expect(title).toHaveFocus();
    const save = screen.getByRole('button', { name: 'Enregistrer' });
    save.focus();
    await userEvent.tab();
    expect(screen.getByRole('button', { name: 'Fermer cette boîte' })).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(save).toHaveFocus();
    // The summary is reached; the field inside the closed section is not.
    title.focus();
    await userEvent.tab();
    expect(screen.getByText('Plus d’options')).toHaveFocus();
  });
});

describe('ModalDialog keeps the page out of reach', () => {
  it('brings the focus back when it leaves the dialog, and a press on the layer reaches nothing', async () => {
    render(<Owner />);
    const opener = screen.getByRole('button', { name: 'Ouvrir' });
    await userEvent.click(opener);
    const cancel = screen.getByRole('button', { name: 'Annuler' });
    cancel.focus();
    opener.focus();
    expect(cancel).toHaveFocus();

    const layer = screen.getByRole('dialog').parentElement!;
    expect(layer).toHaveClass('dialog-layer');
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    fireEvent(layer, press);
    expect(press.defaultPrevented).toBe(true);
    // Inside the dialog a press keeps its default.
    const inside = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    fireEvent(cancel, inside);
    expect(inside.defaultPrevented).toBe(false);
  });

  it('takes Escape from the page body too, and only the top dialog of two does', async () => {
    const below = vi.fn();
    const above = vi.fn();
    render(
      <>
        <ModalDialog title="Bienvenue" onClose={below} />
        <ModalDialog title="Quitter Vantoli ?" onClose={above} />
      </>,
    );
    const [first, second] = screen.getAllByRole('dialog');
    expect(Number(second.parentElement!.style.zIndex)).toBeGreaterThan(Number(first.parentElement!.style.zIndex));
    (document.activeElement as HTMLElement | null)?.blur();
    await userEvent.keyboard('{Escape}');
    expect(above).toHaveBeenCalledTimes(1);
    expect(below).not.toHaveBeenCalled();
    // The focus cannot go to the dialog below either.
    within(first).getByRole('button', { name: 'Fermer cette boîte' }).focus();
    expect(second).toContainElement(document.activeElement as HTMLElement);
  });
});

describe('ModalDialog after an action that failed', () => {
  // A confirmation whose button is disabled while its action runs, as in the main window.
  function Confirm({ busy }: { busy: boolean }) {
    return (
      <ModalDialog title="Supprimer cette tâche ?" onClose={() => undefined}>
        <button type="button">Annuler</button>
        <button type="button" disabled={busy}>
          Supprimer la tâche
        </button>
      </ModalDialog>
    );
  }

  it('brings the focus back to the pressed control once it is enabled again', () => {
    const { rerender } = render(<Confirm busy={false} />);
    const confirm = screen.getByRole('button', { name: 'Supprimer la tâche' });
    confirm.focus();
    // The engine moves the focus of a control being disabled to the page body.
    confirm.blur();
    rerender(<Confirm busy />);
    expect(document.body).toHaveFocus();
    rerender(<Confirm busy={false} />);
    expect(confirm).toHaveFocus();
  });
});
