import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { CheckboxSetting, LabelWithTip } from './SettingRows';

describe('CheckboxSetting', () => {
  it('reports the new state and shows only what the owner passes back', async () => {
    const onChange = vi.fn();
    render(<CheckboxSetting id="calm" label="Mode calme" checked={false} onChange={onChange} help="Moins de bruit." />);
    const box = screen.getByRole('checkbox', { name: 'Mode calme' });
    expect(box).toHaveAccessibleDescription('Moins de bruit.');
    expect(box).not.toHaveAttribute('id');
    await userEvent.click(box);
    expect(onChange).toHaveBeenCalledWith(true);
    expect(box).not.toBeChecked();
    expect(screen.getByRole('button', { name: 'i, aide : Mode calme' })).toHaveAttribute('aria-describedby', 'calm-help');
  });

  it('when unavailable stays focusable, is announced as such and ignores clicks and keys', async () => {
    const onChange = vi.fn();
    render(<CheckboxSetting id="autostart" label="Démarrer avec la session" checked disabled onChange={onChange} />);
    const box = screen.getByRole('checkbox', { name: 'Démarrer avec la session' });
    expect(box).not.toBeDisabled();
    expect(box).toHaveAttribute('aria-disabled', 'true');
    await userEvent.click(box);
    await userEvent.keyboard(' ');
    expect(box).toHaveFocus();
    expect(box).toBeChecked();
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('LabelWithTip', () => {
  it('names the owner’s field and offers its help tip', () => {
    render(
      <>
        <LabelWithTip id="daily-limit" label="Rappels par jour" help="Au plus ce nombre." />
        <input id="daily-limit" aria-describedby="daily-limit-help" />
      </>,
    );
    const field = screen.getByRole('textbox', { name: 'Rappels par jour' });
    expect(field).toHaveAccessibleDescription('Au plus ce nombre.');
    expect(screen.getByRole('tooltip', { hidden: true })).toHaveAttribute('id', 'daily-limit-help');
  });
});
