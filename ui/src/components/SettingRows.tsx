import type { ReactNode } from 'react';
import { InfoTip } from './InfoTip';

export interface CheckboxSettingProps {
  id: string;
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
  help?: ReactNode;
}

// Unavailable boxes stay focusable and announced (aria-disabled) instead of leaving the tab
// order; being controlled, a box that calls nothing keeps showing `checked`.
export function CheckboxSetting({ id, label, checked, disabled = false, onChange, help }: CheckboxSettingProps) {
  const helpId = `${id}-help`;
  return (
    <div className="setting-row">
      <label className="check-label">
        <input
          type="checkbox"
          checked={checked}
          aria-describedby={helpId}
          aria-disabled={disabled ? 'true' : undefined}
          onChange={(event) => {
            if (!disabled) onChange(event.currentTarget.checked);
          }}
        />
        {label}
      </label>
      <InfoTip id={helpId} label={label}>
        {help}
      </InfoTip>
    </div>
  );
}

export interface LabelWithTipProps {
  id: string;
  label: string;
  help?: ReactNode;
}

export function LabelWithTip({ id, label, help }: LabelWithTipProps) {
  return (
    <div className="setting-row">
      <label htmlFor={id}>{label}</label>
      <InfoTip id={`${id}-help`} label={label}>
        {help}
      </InfoTip>
    </div>
  );
}
