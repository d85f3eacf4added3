import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Notice } from '../core/types';
import { makeSnapshot, makeTask } from '../test/fakeBridge';
import {
  ReminderBanner,
  ResumeBanner,
  bannerState,
  currentNotice,
  quietEdgeAnnouncement,
  quietSettingsKey,
} from './ReminderBanners';

function notice(id: string, taskId: string, emittedAt: number): Notice {
  return { id, taskId, taskTitle: 'x', kind: 'stage', emittedAt, message: `Rappel ${id}` };
}

const open = makeTask({ id: 'open', title: 'Ouverte', status: 'in_progress' });
const todo = makeTask({ id: 'todo', title: 'À faire', status: 'todo' });
const done = makeTask({ id: 'done', title: 'Finie', status: 'done' });

describe('currentNotice', () => {
  it('ignores notices of done or missing tasks', () => {
    const snapshot = makeSnapshot({
      tasks: [open, done],
      notices: [notice('n-done', 'done', 30), notice('n-gone', 'gone', 20), notice('n-open', 'open', 10)],
    });
    expect(currentNotice(snapshot)?.id).toBe('n-open');
    expect(currentNotice(makeSnapshot({ tasks: [done], notices: [notice('a', 'done', 1)] }))).toBeNull();
  });

  it('takes the newest and, on equal times, the first listed', () => {
    const snapshot = makeSnapshot({
      tasks: [open, todo],
      notices: [notice('first', 'todo', 50), notice('second', 'open', 50), notice('older', 'open', 40)],
    });
    expect(currentNotice(snapshot)?.id).toBe('first');
    const later = makeSnapshot({ tasks: [open, todo], notices: [notice('a', 'todo', 40), notice('b', 'open', 60)] });
    expect(currentNotice(later)?.id).toBe('b');
  });
});

describe('bannerState', () => {
  it('hides everything for a notice of a done task', () => {
    const state = bannerState(makeSnapshot({ tasks: [done], notices: [notice('n', 'done', 1)] }), false, null, null);
    expect(state).toMatchObject({ indicatorKey: null, showReminder: false, showResume: false });
  });

  it('shows the banners outside calm mode and keeps them hidden in calm mode until revealed', () => {
    const snapshot = makeSnapshot({ tasks: [open, todo], notices: [notice('n', 'todo', 1)], resumeTaskId: 'open' });
    expect(bannerState(snapshot, false, null, null)).toMatchObject({
      indicatorKey: 'n',
      showReminder: true,
      showResume: true,
    });
    expect(bannerState(snapshot, true, null, null)).toMatchObject({ showReminder: false, showResume: false });
    expect(bannerState(snapshot, true, 'n', null)).toMatchObject({ showReminder: true, showResume: false });
    expect(bannerState(snapshot, true, 'resume:open', null)).toMatchObject({ showReminder: false, showResume: true });
  });

  it('lets a notice about the offered task speak for it', () => {
    const snapshot = makeSnapshot({ tasks: [open], notices: [notice('n', 'open', 1)], resumeTaskId: 'open' });
    expect(bannerState(snapshot, false, null, null)).toMatchObject({
      indicatorKey: 'n',
      showReminder: true,
      showResume: false,
    });
  });

  it('offers resuming only a task still in progress and not answered yet', () => {
    const snapshot = makeSnapshot({ tasks: [open, todo], resumeTaskId: 'todo' });
    expect(bannerState(snapshot, false, null, null).resumeTask).toBeNull();
    const offered = makeSnapshot({ tasks: [open], resumeTaskId: 'open' });
    expect(bannerState(offered, false, null, 'open')).toMatchObject({ resumeTask: null, indicatorKey: null });
  });
});

describe('quietEdgeAnnouncement', () => {
  const key = quietSettingsKey(true, 22, 7);

  it('writes the settings key with hyphens', () => {
    expect(key).toBe('true-22-7');
  });

  it.each([
    ['the first look', null, { quiet: true, settingsKey: key }, null],
    ['no change', { quiet: false, settingsKey: key }, { quiet: false, settingsKey: key }, null],
    ['a settings change', { quiet: false, settingsKey: 'true-23-7' }, { quiet: true, settingsKey: key }, null],
    [
      'quiet hours beginning',
      { quiet: false, settingsKey: key },
      { quiet: true, settingsKey: key },
      'Début des horaires de silence : aucun nouveau rappel avant 7\u00a0h.',
    ],
    [
      'quiet hours ending',
      { quiet: true, settingsKey: key },
      { quiet: false, settingsKey: key },
      'Fin des horaires de silence : les rappels reprennent.',
    ],
  ])('%s', (_name, previous, current, expected) => {
    expect(quietEdgeAnnouncement(previous, current, 7)).toBe(expected);
  });
});

describe('banners', () => {
  it('phrases the resume offer with plain spaces inside the guillemets', () => {
    const onResume = vi.fn();
    render(<ResumeBanner task={open} busy={false} onResume={onResume} onPause={vi.fn()} />);
    const region = screen.getByRole('region', { name: 'Reprise de session' });
    expect(region).toHaveTextContent('Tu travaillais sur « Ouverte ». Tu reprends ?');
    expect(region.querySelector('p')?.textContent).toBe('Tu travaillais sur « Ouverte ». Tu reprends ?');
    fireEvent.click(screen.getByRole('button', { name: 'Reprendre' }));
    expect(onResume).toHaveBeenCalled();
  });

  it('offers a delay and “Toujours dessus” only for a task in progress', () => {
    const props = {
      notice: notice('n', 'open', 1),
      busy: false,
      snooze: 20,
      onSnoozeChange: vi.fn(),
      onStillOn: vi.fn(),
      onTransition: vi.fn(),
      onDismiss: vi.fn(),
    };
    const { rerender } = render(<ReminderBanner {...props} task={open} />);
    expect(screen.getByText('Rappel n')).toBeInTheDocument();
    const select = screen.getByRole('combobox', { name: 'Prochain rappel' });
    expect(Array.from((select as HTMLSelectElement).options).map((o) => o.textContent)).toEqual([
      'Dans 20 minutes',
      'Dans 40 minutes',
      'Dans 60 minutes',
    ]);
    fireEvent.change(select, { target: { value: '60' } });
    expect(props.onSnoozeChange).toHaveBeenCalledWith(60);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Toujours dessus',
      'Pause',
      'Terminée',
      'Fermer ce rappel',
    ]);

    rerender(<ReminderBanner {...props} task={todo} busy />);
    expect(screen.queryByRole('combobox')).not.toBeInTheDocument();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Démarrer', 'Terminée', 'Fermer ce rappel']);
    for (const button of screen.getAllByRole('button')) expect(button).toBeDisabled();
  });
});
