import './app/scriptStart';
import './styles.css';
import { startPage } from './app/start';
import { markStart } from './page/startMarks';

markStart('script-evaluated');
startPage();
