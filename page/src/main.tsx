// The theme comes first; every shell piece, dialog and sheet then brings its
// own stylesheet with an import beside its code (a new sheet adds
// sheets/NAME.css and imports it from sheets/NAME.tsx).
import './theme/tokens.css';
import './theme/base.css';
import './theme/parts.css';
import './shell/shell.css';
import { render } from 'preact';
import { App } from './app';

render(<App />, document.getElementById('root')!);
