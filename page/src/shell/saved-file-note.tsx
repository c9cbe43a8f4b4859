// Where a saved file went, said where a failure would have been told, with
// "Show in folder" inside the application window.

import { savedFileMessage } from '../saved-file';
import { ShowInFolder } from './show-in-folder';

export function SavedFileNote({ path, what = 'Saved' }: { path: string; what?: string }) {
  return (
    <p class="saved-file-note" role="status">
      {savedFileMessage(what, path)}
      <ShowInFolder path={path} />
    </p>
  );
}
