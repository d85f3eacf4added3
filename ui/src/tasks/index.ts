export { tasksForView, type ListView } from './tasksForView';
export { TaskCard, type TaskCardProps } from './TaskCard';
export { SubtaskList, type SubtaskListProps } from './SubtaskList';
export { TaskListSection, type TaskListSectionProps } from './TaskListSection';
