// Records exchanged with the core, as its JSON writer lays them out.
// Every time is a count of milliseconds since 1970-01-01 UTC.

export type TaskStatus = 'todo' | 'in_progress' | 'paused' | 'done';

export type TransitionAction = 'start' | 'pause' | 'complete' | 'reopen';

export interface Subtask {
  id: string;
  taskId: string;
  title: string;
  position: number;
  isDone: boolean;
  completedAt: number | null;
}

export interface Task {
  id: string;
  title: string;
  note: string;
  status: TaskStatus;
  dueAt: number | null;
  startedAt: number | null;
  pausedAt: number | null;
  completedAt: number | null;
  createdAt: number;
  updatedAt: number;
  version: number;
  subtasks: Subtask[];
}

export interface Notice {
  id: string;
  taskId: string;
  // Left out altogether in privacy mode, never null.
  taskTitle?: string;
  kind: string;
  emittedAt: number;
  message: string;
}

export type Theme = 'light' | 'dark' | 'system' | 'calm';

export interface Preferences {
  theme: string;
  fontScale: number;
  dyslexiaFont: boolean;
  calmMode: boolean;
  remindersEnabled: boolean;
  notificationsEnabled: boolean;
  reminderMinutes: number[];
  dailyLimit: number;
  hyperfocusUntil: number | null;
  privacyMode: boolean;
  quietStart: number;
  quietEnd: number;
  deadlineLeadMinutes: number;
  onboardingDone: boolean;
  optionalWindow: boolean;
  keepReminderBanner: boolean;
}

export interface Snapshot {
  tasks: Task[];
  preferences: Preferences;
  notices: Notice[];
  resumeTaskId: string | null;
}

export interface PlatformStatus {
  autostartEnabled: boolean;
  trayAvailable: boolean;
  shortcutAvailable: boolean;
  notifications: string;
  doNotDisturb: string;
  fullscreen: string;
  dataDir: string;
}

// Argument of create_task and update_task.
export interface TaskInput {
  title: string;
  note: string;
  dueAt: number | null;
  subtasks: string[];
}

// The shell's event object, as handed to every listener.
export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}
