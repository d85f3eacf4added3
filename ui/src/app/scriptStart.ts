import { markStart } from '../page/startMarks';

// Imported first by the entry: evaluated before the rest of the bundle.
markStart('script-start');
