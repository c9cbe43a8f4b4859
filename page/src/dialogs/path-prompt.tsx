// Browser mode has no native file dialog: when the server says so, the page
// asks for the path itself. Several files are typed one per line.

import { useEffect, useRef, useState } from 'preact/hooks';
import type { PathRequest } from '../client';
import { DialogFrame } from '../shell/dialog-frame';
import './settings.css';

interface PathPromptProps {
  request: PathRequest;
  onAnswer: (paths: string[] | null) => void;
}

export function PathPrompt({ request, onAnswer }: PathPromptProps) {
  const several = request.kind === 'open' && request.multiple;
  const [text, setText] = useState(request.defaultPath ?? '');
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  useEffect(() => field.current?.focus(), []);
  const paths = text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
  const cancel = () => onAnswer(null);
  const choose = () => onAnswer(several ? paths : paths.slice(0, 1));
  return (
    <DialogFrame
      eyebrow="BROWSER MODE"
      heading={promptHeading(request)}
      layer="top"
      onClose={cancel}
      foot={
        <>
          <button type="button" class="button secondary" onClick={cancel}>
            Cancel
          </button>
          <button type="button" class="button primary" disabled={paths.length === 0} onClick={choose}>
            {request.kind === 'save' ? 'Save' : 'Choose'}
          </button>
        </>
      }
    >
      <label class="path-field">
        <span>{several ? 'Paths, one per line' : request.kind === 'open' && request.directory ? 'Folder path' : 'File path'}</span>
        {several ? (
          <textarea ref={field} rows={4} value={text} onInput={(event) => setText(event.currentTarget.value)} />
        ) : (
          <input
            ref={field}
            type="text"
            value={text}
            onInput={(event) => setText(event.currentTarget.value)}
            onKeyDown={(event) => event.key === 'Enter' && paths.length > 0 && choose()}
          />
        )}
      </label>
      {request.filters.length > 0 && (
        <ul class="path-filters">
          {request.filters.map((filter) => (
            <li key={filter.name}>
              {filter.name}: {filter.extensions.join(', ')}
            </li>
          ))}
        </ul>
      )}
    </DialogFrame>
  );
}

function promptHeading(request: PathRequest): string {
  if (request.kind === 'save') return 'Save as';
  if (request.title) return request.title;
  return request.multiple ? 'Choose files' : 'Choose a file';
}
