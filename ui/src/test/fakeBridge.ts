// A stand-in for the desktop shell's script bridge: it records every call, answers the
// application commands from a current snapshot (or from per-command overrides) and lets a
// test emit core events to the page's listeners.
import type {
  PlatformStatus,
  Preferences,
  ShellEvent,
  Snapshot,
  Subtask,
  Task,
} from '../core/types';

export function makePreferences(overrides: Partial<Preferences> = {}): Preferences {
  return {
    theme: 'system',
    fontScale: 1,
    dyslexiaFont: false,
    calmMode: false,
    remindersEnabled: true,
    notificationsEnabled: false,
    reminderMinutes: [20, 10, 10, 30],
    dailyLimit: 12,
    hyperfocusUntil: null,
    privacyMode: false,
    quietStart: 22,
    quietEnd: 8,
    deadlineLeadMinutes: 15,
    onboardingDone: true,
    optionalWindow: false,
    keepReminderBanner: true,
    ...overrides,
  };
}

let nextId = 1;

export function makeSubtask(overrides: Partial<Subtask> = {}): Subtask {
  const id = overrides.id ?? `step-${nextId++}`;
  return {
    id,
    taskId: 'task',
    title: `Étape ${id}`,
    position: 0,
    isDone: false,
    completedAt: null,
    ...overrides,
  };
}

export function makeTask(overrides: Partial<Task> = {}): Task {
  const id = overrides.id ?? `task-${nextId++}`;
  const createdAt = overrides.createdAt ?? Date.UTC(2026, 11, 1, 9, 0, 0);
  return {
    id,
    title: `Tâche ${id}`,
    note: '',
    status: 'todo',
    dueAt: null,
    startedAt: null,
    pausedAt: null,
    completedAt: null,
    createdAt,
    updatedAt: createdAt,
    version: 1,
    subtasks: [],
    ...overrides,
  };
}

export function makeSnapshot(overrides: Partial<Snapshot> = {}): Snapshot {
  return {
    tasks: [],
    preferences: makePreferences(),
    notices: [],
    resumeTaskId: null,
    ...overrides,
  };
}

export function makePlatform(overrides: Partial<PlatformStatus> = {}): PlatformStatus {
  return {
    autostartEnabled: false,
    trayAvailable: true,
    shortcutAvailable: true,
    notifications: 'granted',
    doNotDisturb: 'off',
    fullscreen: 'no',
    dataDir: '/home/vantoli/.local/share/vantoli',
    ...overrides,
  };
}

export interface RecordedCall {
  cmd: string;
  args: unknown;
  // The signal the call was given, if any.
  signal?: AbortSignal;
}

type Responder = (args: Record<string, unknown>) => unknown;

interface Listener {
  event: string;
  eventId: number;
  handler: number;
}

export interface Deferred<T = unknown> {
  resolve(value?: T): void;
  reject(reason: unknown): void;
}

export interface FakeShell {
  // Every call in order, shell commands included.
  readonly calls: RecordedCall[];
  // The arguments of every call of one command, in order.
  callsOf(cmd: string): Record<string, unknown>[];
  // The application commands called, in order (no plugin:event calls).
  commands(): string[];
  // The snapshot answered by get_snapshot and, unless overridden, by every change command.
  snapshot: Snapshot;
  platform: PlatformStatus;
  // Answers every later call of cmd with the responder's value (a thrown value rejects).
  respond(cmd: string, responder: Responder): void;
  // Rejects every later call of cmd with the value (a French sentence, as the core does).
  fail(cmd: string, reason: unknown): void;
  // The next call of cmd waits until the test settles it; resolve() without a value gives
  // the normal answer at that moment.
  hold(cmd: string): Deferred;
  // Refuses subscriptions to one event, as when the shell cannot register it.
  refuseListen(event: string): void;
  // Calls the handler of every listener of the event, as the shell does.
  emit(event: string, payload?: unknown): void;
  // Number of listeners registered for the event on the shell side.
  listenerCount(event: string): number;
  uninstall(): void;
}

export function installFakeShell(
  options: { snapshot?: Snapshot; platform?: PlatformStatus; inShell?: boolean } = {},
): FakeShell {
  const callbacks = new Map<number, { fn: (payload: unknown) => void; once: boolean }>();
  const listeners: Listener[] = [];
  const responders = new Map<string, Responder>();
  const held = new Map<string, Array<Promise<() => unknown>>>();
  const refused = new Set<string>();
  let nextCallback = 1;
  let nextEventId = 1;

  const defaultAnswer = (cmd: string, args: Record<string, unknown>): unknown => {
    const responder = responders.get(cmd);
    if (responder) return responder(args);
    switch (cmd) {
      case 'platform_status':
      case 'set_autostart':
        return fake.platform;
      case 'request_notifications':
        return 'granted';
      case 'quit_app':
      case 'open_main':
        return null;
      case 'plugin:event|listen': {
        const event = String(args.event);
        if (refused.has(event)) throw `Command plugin:event|listen failed for ${event}`;
        const eventId = nextEventId++;
        listeners.push({ event, eventId, handler: Number(args.handler) });
        return eventId;
      }
      case 'plugin:event|unlisten': {
        const index = listeners.findIndex(
          (l) => l.event === args.event && l.eventId === args.eventId,
        );
        if (index >= 0) listeners.splice(index, 1);
        return null;
      }
      default:
        return fake.snapshot;
    }
  };

  const fake: FakeShell = {
    calls: [],
    snapshot: options.snapshot ?? makeSnapshot(),
    platform: options.platform ?? makePlatform(),
    callsOf: (cmd) =>
      fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args as Record<string, unknown>),
    commands: () => fake.calls.map((c) => c.cmd).filter((cmd) => !cmd.startsWith('plugin:')),
    respond: (cmd, responder) => {
      responders.set(cmd, responder);
    },
    fail: (cmd, reason) => {
      responders.set(cmd, () => {
        throw reason;
      });
    },
    hold: (cmd) => {
      let settle: (answer: () => unknown) => void = () => undefined;
      const gate = new Promise<() => unknown>((resolve) => {
        settle = resolve;
      });
      held.set(cmd, [...(held.get(cmd) ?? []), gate]);
      return {
        resolve: (value?: unknown) => settle(() => value),
        reject: (reason: unknown) =>
          settle(() => {
            throw reason;
          }),
      };
    },
    refuseListen: (event) => {
      refused.add(event);
    },
    emit: (event, payload = null) => {
      for (const listener of listeners.filter((l) => l.event === event)) {
        const callback = callbacks.get(listener.handler);
        if (!callback) continue;
        if (callback.once) callbacks.delete(listener.handler);
        const shellEvent: ShellEvent = { event, id: listener.eventId, payload };
        callback.fn(shellEvent);
      }
    },
    listenerCount: (event) => listeners.filter((l) => l.event === event).length,
    uninstall: () => {
      delete window.__VANTOLI_INTERNALS__;
      delete window.__VANTOLI_EVENT_INTERNALS__;
      delete window.__VANTOLI_IN_SHELL__;
    },
  };

  window.__VANTOLI_INTERNALS__ = {
    invoke: async (cmd, args, options) => {
      const plain = (args ?? {}) as Record<string, unknown>;
      fake.calls.push({ cmd, args: structuredClone(plain), signal: options?.signal });
      const gate = held.get(cmd)?.shift();
      if (gate) {
        const value = (await gate)();
        return value === undefined ? defaultAnswer(cmd, plain) : value;
      }
      return defaultAnswer(cmd, plain);
    },
    transformCallback: (fn, once = false) => {
      const id = nextCallback++;
      callbacks.set(id, { fn, once });
      return id;
    },
  };
  window.__VANTOLI_EVENT_INTERNALS__ = {
    unregisterListener: (_event, eventId) => {
      const listener = listeners.find((l) => l.eventId === eventId);
      if (listener) callbacks.delete(listener.handler);
    },
  };
  if (options.inShell ?? true) window.__VANTOLI_IN_SHELL__ = true;
  return fake;
}
