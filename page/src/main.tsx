import { render } from 'preact';
import { App } from './app';
import './theme/app.css';

render(<App />, document.getElementById('root')!);
