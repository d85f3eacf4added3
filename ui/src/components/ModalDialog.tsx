import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { focusHeading, refocusReaderAfterDialog } from '../page/readerFocus';

export interface ModalDialogProps {
  title: string;
  children?: ReactNode;
  onClose: () => void;
  describedBy?: string;
}

const FIELDS = 'input:not(:disabled), textarea:not(:disabled), select:not(:disabled)';
const TABBABLE =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), summary, [tabindex="0"]';

// Inside a closed details element only its own summary can be reached.
function reachable(element: Element, dialog: Element): boolean {
  if (element.closest('[hidden]')) return false;
  for (let node = element.parentElement; node && node !== dialog; node = node.parentElement) {
    if (node instanceof HTMLDetailsElement && !node.open) {
      const ownSummary = element.tagName === 'SUMMARY' && element.parentElement === node;
      if (!ownSummary) return false;
    }
  }
  return true;
}

// Walks the elements one by one so the result is in document order whatever the selector.
function inOrder(container: Element, selector: string): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>('*')).filter((element) => element.matches(selector));
}

export function tabbableElements(dialog: Element): HTMLElement[] {
  return inOrder(dialog, TABBABLE).filter((element) => reachable(element, dialog));
}

function focusable(element: Element | null): element is HTMLElement {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  return !('disabled' in element && (element as HTMLButtonElement).disabled);
}

// The dialogs open over one another; only the top one keeps the focus and takes Escape.
const openDialogs: HTMLDialogElement[] = [];
const topDialog = () => openDialogs[openDialogs.length - 1];

// The owner opens the dialog by rendering it and closes it by no longer rendering it;
// every close request goes to onClose.
//
// It is shown without the platform's modal call: WebKit restyles every element of the page when
// a modal dialog opens and again when it closes, seconds with thousands of cards. The dialog is
// modal by its own means instead: a layer over the page takes the pointer, the focus cannot leave
// the dialog, Escape asks the owner, and aria-modal tells assistive technology the rest is out of
// reach.
export function ModalDialog({ title, children, onClose, describedBy }: ModalDialogProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  const layerRef = useRef<HTMLDivElement>(null);
  const headingId = useId();
  const onCloseRef = useRef(onClose);
  useLayoutEffect(() => {
    onCloseRef.current = onClose;
  }, [onClose]);
  const lastFocusedRef = useRef<HTMLElement | null>(null);

  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const previous = document.activeElement;
    openDialogs.push(dialog);
    if (layerRef.current) layerRef.current.style.zIndex = String(2000 + openDialogs.length);
    if (typeof dialog.show === 'function') {
      if (!dialog.open) dialog.show();
    } else {
      dialog.setAttribute('open', '');
    }
    const first = inOrder(dialog, FIELDS)[0] ?? inOrder(dialog, 'button:not(:disabled)')[0];
    first?.focus();

    // The focus cannot stay outside the top dialog: back to where it was inside, or its first control.
    const onFocusIn = (event: FocusEvent) => {
      if (topDialog() !== dialog || !(event.target instanceof Node) || dialog.contains(event.target)) return;
      const last = lastFocusedRef.current;
      if (last && dialog.contains(last) && focusable(last)) last.focus();
      else tabbableElements(dialog)[0]?.focus();
    };
    // Escape wherever the focus is, even on the page body after a control was disabled.
    const onEscape = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape' || topDialog() !== dialog || event.defaultPrevented) return;
      event.preventDefault();
      onCloseRef.current();
    };
    document.addEventListener('focusin', onFocusIn);
    document.addEventListener('keydown', onEscape);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      document.removeEventListener('keydown', onEscape);
      openDialogs.splice(openDialogs.indexOf(dialog), 1);
      if (typeof dialog.close === 'function') {
        if (dialog.open) dialog.close();
      } else {
        dialog.removeAttribute('open');
      }
      refocusReaderAfterDialog();
      if (focusable(previous) && previous !== document.body) previous.focus();
      else {
        const heading = document.querySelector<HTMLElement>('#main-content h1');
        if (heading) focusHeading(heading);
      }
    };
  }, []);

  // A control disabled while its action runs loses the focus to the page body; once the
  // dialog is drawn again (the action over, the dialog still open) the focus goes back to it,
  // or to the dialog's first control when it is gone.
  useEffect(() => {
    const dialog = dialogRef.current;
    const active = document.activeElement;
    if (!dialog || (active && active !== document.body)) return;
    const last = lastFocusedRef.current;
    if (last && dialog.contains(last)) {
      if (focusable(last)) last.focus();
      return;
    }
    tabbableElements(dialog)[0]?.focus();
  });

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Tab' || !dialogRef.current) return;
    const elements = tabbableElements(dialogRef.current);
    if (elements.length === 0) return;
    const first = elements[0];
    const last = elements[elements.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      ref={layerRef}
      className="dialog-layer"
      // A press on the layer keeps the focus in the dialog and reaches nothing behind it.
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) event.preventDefault();
      }}
    >
      <dialog
        ref={dialogRef}
        // WebKit honours aria-modal only beside an explicit role: then the page behind leaves the
        // accessibility tree and the dialog is announced as modal.
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        aria-describedby={describedBy}
        onCancel={(event) => {
          event.preventDefault();
          onCloseRef.current();
        }}
        onKeyDown={onKeyDown}
        onFocus={(event) => {
          lastFocusedRef.current = event.target;
        }}
      >
        <div className="dialog-heading">
          <h2 id={headingId}>{title}</h2>
          <button
            type="button"
            className="text-button"
            aria-label="Fermer cette boîte"
            onClick={() => onCloseRef.current()}
          >
            Fermer
          </button>
        </div>
        {children}
      </dialog>
    </div>
  );
}
