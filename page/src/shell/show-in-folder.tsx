// "Show in folder" beside the message about a saved file: the application
// window opens the file's folder in the desktop's file manager. A web browser
// page has no such door, so there the button is not shown.

import { useState } from 'preact/hooks';
import { call, failureSentence, insideWindow } from '../client';

const NOT_SHOWN = 'The folder could not be opened.';

export function ShowInFolder({ path }: { path: string }) {
  const [failure, setFailure] = useState('');
  if (!insideWindow()) return null;

  async function show() {
    setFailure('');
    try {
      await call('show_in_folder', { path });
    } catch (reason) {
      setFailure(failureSentence(reason, NOT_SHOWN));
    }
  }

  return (
    <>
      <button type="button" class="button secondary small show-in-folder" onClick={show}>
        Show in folder
      </button>
      {failure && (
        <span class="show-in-folder-failure" role="alert">
          {failure}
        </span>
      )}
    </>
  );
}
