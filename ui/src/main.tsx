import './styles.css';
import { startPage } from './app/start';

startPage();
