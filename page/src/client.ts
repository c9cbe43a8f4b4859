// The only door from the page to the core. Inside the application window the
// page posts to the web view's message channel; in browser mode it posts to
// the local server with the launch token taken from the page address.
//
// A call rejects with a string exactly when the core answered with a sentence
// for the user; any other rejection (a broken connection, an unreadable
// answer) is an Error, so that each place can show its own fixed sentence.

interface MessageChannel {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { vantrel?: MessageChannel } };
  }
}

export type Arguments = Record<string, unknown>;

export function call<T>(command: string, args: Arguments = {}): Promise<T> {
  const channel = window.webkit?.messageHandlers?.vantrel;
  return channel ? callThroughWindow<T>(channel, command, args) : callThroughServer<T>(command, args);
}

/** Whether the page is shown in the application window (rather than in a web browser). */
export function insideWindow(): boolean {
  return Boolean(window.webkit?.messageHandlers?.vantrel);
}

/** How far the running call has got, as the core reports it. */
export interface ProgressReport {
  item: string;
  done: number;
  total: number;
}

const PROGRESS_POLL_MS = 250;

/**
 * A call that may run long: while it is pending, the page asks the core how
 * far it has got and hands each answer to `onProgress`.
 */
export async function callWithProgress<T>(
  command: string,
  args: Arguments,
  onProgress: (report: ProgressReport | null) => void,
): Promise<T> {
  let pending = true;
  const poll = async () => {
    while (pending) {
      await new Promise((wake) => setTimeout(wake, PROGRESS_POLL_MS));
      if (!pending) break;
      const report = await call<ProgressReport | null>('get_progress').catch(() => null);
      if (pending) onProgress(report);
    }
  };
  void poll();
  try {
    return await call<T>(command, args);
  } finally {
    pending = false;
    onProgress(null);
  }
}

/** The sentence of a failed call, or the place's own sentence when the failure carried none. */
export function failureSentence(reason: unknown, fallback: string): string {
  return typeof reason === 'string' ? reason : fallback;
}

async function callThroughWindow<T>(channel: MessageChannel, command: string, args: Arguments): Promise<T> {
  let answer: unknown;
  try {
    answer = await channel.postMessage(JSON.stringify({ command, args }));
  } catch (reason) {
    throw channelSentence(reason);
  }
  if (typeof answer !== 'string') throw new Error(`The window answered ${command} without JSON text.`);
  return JSON.parse(answer) as T;
}

// The web view rejects with the sentence itself or with an Error carrying it.
function channelSentence(reason: unknown): unknown {
  if (reason instanceof Error) return reason.message;
  return reason;
}

let token: string | null = null;

function launchToken(): string {
  token ??= new URLSearchParams(window.location.search).get('token') ?? '';
  return token;
}

async function callThroughServer<T>(command: string, args: Arguments): Promise<T> {
  const response = await fetch(`/call?token=${encodeURIComponent(launchToken())}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ command, args }),
  });
  const answer: unknown = await response.json().catch(() => undefined);
  if (isObject(answer) && typeof answer.error === 'string') throw answer.error;
  if (response.ok && isObject(answer) && 'ok' in answer) return answer.ok as T;
  throw new Error(`The server answered ${command} with status ${response.status}.`);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Native file dialogs go through the same channel as two extra command names.

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  multiple: boolean;
  directory: boolean;
  filters: FileFilter[];
  defaultPath?: string;
  title?: string;
}

export interface SaveDialogOptions {
  defaultPath: string;
  filters: FileFilter[];
}

/** What the page asks the user to type when browser mode has no native dialog to show. */
export type PathRequest = ({ kind: 'open' } & OpenDialogOptions) | ({ kind: 'save' } & SaveDialogOptions);

export type PathPrompter = (request: PathRequest) => Promise<string[] | null>;

let prompter: PathPrompter | null = null;

export function setPathPrompter(next: PathPrompter | null): void {
  prompter = next;
}

/** The chosen paths, or null when the user cancelled. */
export async function openDialog(options: OpenDialogOptions): Promise<string[] | null> {
  const answer = await call<unknown>('dialog_open', {
    multiple: options.multiple,
    directory: options.directory,
    filters: options.filters,
    defaultPath: options.defaultPath ?? null,
    title: options.title ?? null,
  });
  if (isPromptRequest(answer)) return askInPage({ kind: 'open', ...options });
  return pathList(answer);
}

/** The chosen path, or null when the user cancelled. */
export async function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return (await chooseSaveFile(options))?.path ?? null;
}

export interface SaveChoice {
  path: string;
  /** Whether the person agreed to replace a file already at the path (send it on to the file writers). */
  replaceConfirmed: boolean;
}

/**
 * Where to save a file the page composed. The native dialog asks before it
 * answers with a file that exists, so its answer is a confirmed replacement;
 * the path typed into the page in browser mode is not.
 */
export async function chooseSaveFile(options: SaveDialogOptions): Promise<SaveChoice | null> {
  const answer = await call<unknown>('dialog_save', { defaultPath: options.defaultPath, filters: options.filters });
  const typed = isPromptRequest(answer);
  const paths = typed ? await askInPage({ kind: 'save', ...options }) : pathList(answer);
  return paths?.[0] ? { path: paths[0], replaceConfirmed: !typed } : null;
}

function isPromptRequest(answer: unknown): boolean {
  return isObject(answer) && answer.prompt === true;
}

function pathList(answer: unknown): string[] | null {
  if (typeof answer === 'string') return answer === '' ? null : [answer];
  if (Array.isArray(answer)) {
    const paths = answer.filter((path): path is string => typeof path === 'string' && path !== '');
    return paths.length > 0 ? paths : null;
  }
  return null;
}

function askInPage(request: PathRequest): Promise<string[] | null> {
  if (!prompter) return Promise.resolve(null);
  return prompter(request);
}

/**
 * Files dropped on the application window, as their local paths. The window
 * hands them over in this event; a web browser never sends it, because a page
 * there cannot learn where a dropped file is.
 */
export function onFilesDropped(listener: (paths: string[]) => void): () => void {
  const handle = (event: Event) => {
    const { detail } = event as CustomEvent<unknown>;
    if (Array.isArray(detail) && detail.length > 0 && detail.every((path) => typeof path === 'string')) listener(detail);
  };
  window.addEventListener(FILES_DROPPED_EVENT, handle);
  return () => window.removeEventListener(FILES_DROPPED_EVENT, handle);
}

export const FILES_DROPPED_EVENT = 'vantrel:files-dropped';
