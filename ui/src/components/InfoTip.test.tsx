import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { InfoTip } from './InfoTip';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const tip = (name = 'Rythme') => screen.getByRole('button', { name: `i, aide : ${name}` });
const bubble = (id = 'rhythm-help') => document.getElementById(id)!;
const wrap = (name = 'Rythme') => tip(name).parentElement!;
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

function Tips() {
  return (
    <>
      <InfoTip id="rhythm-help" label="Rythme">
        Les délais entre deux rappels.
      </InfoTip>
      <InfoTip id="quiet-help" label="Silence">
        Pas de rappel la nuit.
      </InfoTip>
      <button type="button">Ailleurs</button>
    </>
  );
}

describe('InfoTip', () => {
  it('describes its button with the hidden tooltip', () => {
    render(<Tips />);
    expect(tip()).toHaveAttribute('aria-describedby', 'rhythm-help');
    expect(bubble()).toHaveAttribute('role', 'tooltip');
    expect(bubble()).not.toBeVisible();
    expect(tip()).toHaveAccessibleDescription('Les délais entre deux rappels.');
  });

  it('opens after 350 ms of hover, not before, and survives a short leave', () => {
    render(<Tips />);
    fireEvent.pointerEnter(wrap());
    advance(349);
    expect(bubble()).not.toBeVisible();
    advance(1);
    expect(bubble()).toBeVisible();
    fireEvent.pointerLeave(wrap());
    advance(299);
    fireEvent.pointerEnter(wrap());
    advance(400);
    expect(bubble()).toBeVisible();
    fireEvent.pointerLeave(wrap());
    advance(300);
    expect(bubble()).not.toBeVisible();
  });

  it('opens on focus, closes on blur, and a second click closes it even while focused', () => {
    render(<Tips />);
    act(() => tip().focus());
    expect(bubble()).toBeVisible();
    fireEvent.click(tip());
    expect(tip()).toHaveAttribute('data-pinned');
    fireEvent.click(tip());
    expect(tip()).not.toHaveAttribute('data-pinned');
    expect(bubble()).not.toBeVisible();
    act(() => tip().blur());
    act(() => tip().focus());
    expect(bubble()).toBeVisible();
  });

  it('stays pinned after the pointer leaves, and unpins when the focus goes', () => {
    render(<Tips />);
    fireEvent.pointerEnter(wrap());
    advance(350);
    act(() => tip().focus());
    fireEvent.click(tip());
    fireEvent.pointerLeave(wrap());
    advance(300);
    expect(bubble()).toBeVisible();
    act(() => screen.getByRole('button', { name: 'Ailleurs' }).focus());
    expect(tip()).not.toHaveAttribute('data-pinned');
    expect(bubble()).not.toBeVisible();
  });

  it('closes on Escape and on a click on the tooltip', () => {
    render(<Tips />);
    fireEvent.click(tip());
    expect(bubble()).toBeVisible();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(bubble()).not.toBeVisible();
    fireEvent.click(tip());
    fireEvent.click(tip());
    fireEvent.click(tip());
    expect(bubble()).toBeVisible();
    fireEvent.click(bubble());
    expect(bubble()).not.toBeVisible();
  });

  it('Escape cancels a pending hover opening', () => {
    render(<Tips />);
    fireEvent.pointerEnter(wrap());
    advance(200);
    fireEvent.keyDown(document, { key: 'Escape' });
    advance(500);
    expect(bubble()).not.toBeVisible();
  });

  it('unpins on a press outside', () => {
    render(<Tips />);
    fireEvent.click(tip());
    expect(tip()).toHaveAttribute('data-pinned');
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Ailleurs' }));
    expect(tip()).not.toHaveAttribute('data-pinned');
    expect(bubble()).not.toBeVisible();
  });

  it('opening a second tip closes the first, even a pinned one', () => {
    render(<Tips />);
    fireEvent.click(tip());
    expect(bubble()).toBeVisible();
    act(() => tip('Silence').focus());
    expect(bubble('quiet-help')).toBeVisible();
    expect(bubble()).not.toBeVisible();
    expect(tip()).not.toHaveAttribute('data-pinned');
  });

  it('moves left to stay 8 px inside the visible width', () => {
    Object.defineProperty(document.documentElement, 'clientWidth', { configurable: true, value: 400 });
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const left = this.style.left ? Number.parseFloat(this.style.left) : 0;
      return { right: 450 + left, left: 250 + left, top: 0, bottom: 0, width: 200, height: 0, x: 0, y: 0 } as DOMRect;
    });
    render(<Tips />);
    fireEvent.click(tip());
    expect(bubble().style.left).toBe('-58px');
    Object.defineProperty(document.documentElement, 'clientWidth', { configurable: true, value: 1000 });
    fireEvent(window, new Event('resize'));
    expect(bubble().style.left).toBe('');
    Reflect.deleteProperty(document.documentElement, 'clientWidth');
  });
});
