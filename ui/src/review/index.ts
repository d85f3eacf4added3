export { DailyReview, finishedToday, stillOpen, type DailyReviewProps } from './DailyReview';
export { dailyPhrases, phraseOfDay } from './phraseOfDay';
