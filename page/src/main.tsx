// The theme comes first; every shell piece, dialog and sheet then brings its
// own stylesheet with an import beside its code (a new sheet is a folder
// sheets/NAME/ holding NAME.tsx, NAME.css, its helpers and their tests; pieces
// several sheets use live in sheets/shared/).
import './theme/tokens.css';
import './theme/base.css';
import './theme/parts.css';
import './shell/shell.css';
import { render } from 'preact';
import { App } from './app';

render(<App />, document.getElementById('root')!);
