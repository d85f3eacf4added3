import type {
  PlatformStatus,
  Preferences,
  ShellEvent,
  Snapshot,
  TaskInput,
  TransitionAction,
} from '../core/types';
import { markFirstSnapshot } from '../page/startMarks';
import { invokeCommand, listenEvent, type Unsubscribe } from './bridge';

type EventHandler = (event: ShellEvent) => void;
type TextHandler = (text: string) => void;

// The interface's only way into the core: one method per command, one per event.
export interface BackendApi {
  // `signal`: the snapshot is no longer wanted; its answer is dropped unread.
  snapshot(signal?: AbortSignal): Promise<Snapshot>;
  create(input: TaskInput): Promise<Snapshot>;
  update(id: string, expectedVersion: number, input: TaskInput): Promise<Snapshot>;
  delete(id: string, expectedVersion: number): Promise<Snapshot>;
  transition(
    id: string,
    expectedVersion: number,
    action: TransitionAction,
    confirmSwitch?: boolean,
  ): Promise<Snapshot>;
  subtask(id: string, isDone: boolean): Promise<Snapshot>;
  preferences(preferences: Preferences): Promise<Snapshot>;
  acknowledge(taskId: string, minutes: number): Promise<Snapshot>;
  hyperfocus(minutes: number): Promise<Snapshot>;
  dismissNotice(id: string): Promise<Snapshot>;
  platform(): Promise<PlatformStatus>;
  autostart(enabled: boolean): Promise<PlatformStatus>;
  requestNotifications(): Promise<string>;
  quit(): Promise<null>;
  openMain(): Promise<null>;
  onChanged(handler: EventHandler): Promise<Unsubscribe>;
  onReminder(handler: EventHandler): Promise<Unsubscribe>;
  onQuickAdd(handler: EventHandler): Promise<Unsubscribe>;
  onTrayUnavailable(handler: EventHandler): Promise<Unsubscribe>;
  onNativeAnswer(handler: TextHandler): Promise<Unsubscribe>;
  onServiceError(handler: TextHandler): Promise<Unsubscribe>;
}

const payloadText = (handler: TextHandler) => (event: ShellEvent) => handler(event.payload as string);

export const BackendApi: BackendApi = {
  snapshot: (signal) => markFirstSnapshot(() => invokeCommand<Snapshot>('get_snapshot', {}, signal)),
  create: (input) => invokeCommand<Snapshot>('create_task', { input }),
  update: (id, expectedVersion, input) =>
    invokeCommand<Snapshot>('update_task', { id, expectedVersion, input }),
  delete: (id, expectedVersion) => invokeCommand<Snapshot>('delete_task', { id, expectedVersion }),
  transition: (id, expectedVersion, action, confirmSwitch = false) =>
    invokeCommand<Snapshot>('transition_task', { id, expectedVersion, action, confirmSwitch }),
  subtask: (id, isDone) => invokeCommand<Snapshot>('set_subtask', { id, isDone }),
  preferences: (preferences) => invokeCommand<Snapshot>('save_preferences', { preferences }),
  acknowledge: (taskId, minutes) =>
    invokeCommand<Snapshot>('acknowledge_reminder', { taskId, minutes }),
  hyperfocus: (minutes) => invokeCommand<Snapshot>('set_hyperfocus', { minutes }),
  dismissNotice: (id) => invokeCommand<Snapshot>('dismiss_notice', { id }),
  platform: () => invokeCommand<PlatformStatus>('platform_status'),
  autostart: (enabled) => invokeCommand<PlatformStatus>('set_autostart', { enabled }),
  requestNotifications: () => invokeCommand<string>('request_notifications'),
  quit: () => invokeCommand<null>('quit_app'),
  openMain: () => invokeCommand<null>('open_main'),
  onChanged: (handler) => listenEvent('vantoli:changed', handler),
  onReminder: (handler) => listenEvent('vantoli:reminder', handler),
  onQuickAdd: (handler) => listenEvent('vantoli:quick-add', handler),
  onTrayUnavailable: (handler) => listenEvent('vantoli:tray-unavailable', handler),
  onNativeAnswer: (handler) => listenEvent('vantoli:native-answer', payloadText(handler)),
  onServiceError: async (handler) => {
    const first = await listenEvent('vantoli:service-error', payloadText(handler));
    let second: Unsubscribe;
    try {
      second = await listenEvent('vantoli:platform-error', payloadText(handler));
    } catch (failure) {
      await first().catch(() => undefined);
      throw failure;
    }
    return async () => {
      await Promise.allSettled([first(), second()]);
    };
  },
};
