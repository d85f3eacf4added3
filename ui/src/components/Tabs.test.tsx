import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { TabList, TabPanel } from './Tabs';

const tabs = [
  { id: 'display', label: 'Affichage' },
  { id: 'reminders', label: 'Rappels' },
  { id: 'desktop', label: 'Bureau' },
];

function Settings() {
  const [selected, setSelected] = useState('display');
  return (
    <>
      <TabList idPrefix="settings" label="Sections des paramètres" tabs={tabs} selected={selected} onSelect={setSelected} />
      {tabs.map((tab) => (
        <TabPanel key={tab.id} idPrefix="settings" id={tab.id} selected={selected}>
          <label>
            Champ {tab.label}
            <input />
          </label>
        </TabPanel>
      ))}
    </>
  );
}

describe('TabList and TabPanel', () => {
  it('links tabs and panels and marks the selected one with a roving tab index', () => {
    render(<Settings />);
    expect(screen.getByRole('tablist', { name: 'Sections des paramètres' })).toBeInTheDocument();
    const display = screen.getByRole('tab', { name: 'Affichage' });
    const reminders = screen.getByRole('tab', { name: 'Rappels' });
    expect(display).toHaveAttribute('id', 'settings-display-tab');
    expect(display).toHaveAttribute('aria-controls', 'settings-display-panel');
    expect(display).toHaveAttribute('aria-selected', 'true');
    expect(display).toHaveAttribute('tabindex', '0');
    expect(reminders).toHaveAttribute('aria-selected', 'false');
    expect(reminders).toHaveAttribute('tabindex', '-1');
    const panel = screen.getByRole('tabpanel', { name: 'Affichage' });
    expect(panel).toHaveAttribute('id', 'settings-display-panel');
    expect(document.getElementById('settings-reminders-panel')).toHaveAttribute('hidden');
  });

  it('moves with the arrows, wrapping at both ends, and with Home and End', async () => {
    render(<Settings />);
    const user = userEvent.setup();
    await user.click(screen.getByRole('tab', { name: 'Affichage' }));
    await user.keyboard('{ArrowLeft}');
    expect(screen.getByRole('tab', { name: 'Bureau' })).toHaveFocus();
    expect(screen.getByRole('tab', { name: 'Bureau' })).toHaveAttribute('aria-selected', 'true');
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('tab', { name: 'Affichage' })).toHaveFocus();
    await user.keyboard('{End}');
    expect(screen.getByRole('tab', { name: 'Bureau' })).toHaveFocus();
    await user.keyboard('{Home}');
    expect(screen.getByRole('tab', { name: 'Affichage' })).toHaveAttribute('aria-selected', 'true');
    await user.keyboard('{ArrowRight}');
    expect(screen.getByRole('tabpanel')).toHaveAttribute('id', 'settings-reminders-panel');
  });

  it('keeps what a hidden panel holds', async () => {
    render(<Settings />);
    const user = userEvent.setup();
    await user.type(screen.getByRole('textbox', { name: 'Champ Affichage' }), 'gardé');
    await user.click(screen.getByRole('tab', { name: 'Rappels' }));
    await user.click(screen.getByRole('tab', { name: 'Affichage' }));
    expect(screen.getByRole('textbox', { name: 'Champ Affichage' })).toHaveValue('gardé');
  });
});
