export { ModalDialog, type ModalDialogProps } from './ModalDialog';
export { StatusLine, type StatusLineProps } from './StatusLine';
export { InfoTip, INFOTIP_OPEN_EVENT, type InfoTipProps } from './InfoTip';
export { TabList, TabPanel, type TabItem, type TabListProps, type TabPanelProps } from './Tabs';
export { CheckboxSetting, LabelWithTip, type CheckboxSettingProps, type LabelWithTipProps } from './SettingRows';
export { formatCompletedAt, formatDue, hourLabel, inQuietHours, isoWeek, statusLabels } from './format';
export { fieldMessage, frenchValidity } from './fieldValidity';
