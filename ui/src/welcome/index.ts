export { AnnouncementPanel, type AnnouncementPanelProps } from './AnnouncementPanel';
export { BRAND_SEEN_KEY, OLD_THEMES_SEEN_KEY, readBrandSeen, storeBrandSeen } from './brandMark';
export { useWelcome, type Welcome, type WelcomeInputs } from './useWelcome';
export { WELCOME_ANNOUNCEMENT, WelcomeDialog, type WelcomeDialogProps } from './WelcomeDialog';
