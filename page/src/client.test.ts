import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { call, callWithProgress, chooseSaveFile, failureSentence, openDialog, saveDialog, setPathPrompter } from './client';

function answerWith(status: number, body: string) {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status }));
}

describe('browser mode', () => {
  beforeEach(() => {
    vi.stubGlobal('window', { location: { search: '?token=s3cr%2Bt&x=1' } });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    setPathPrompter(null);
  });

  it('posts the command and its arguments with the launch token', async () => {
    const fetch = answerWith(200, '{"ok":[{"projectId":"p"}]}');
    vi.stubGlobal('fetch', fetch);
    await expect(call('open_project', { projectPath: '/r/a.vantrel' })).resolves.toEqual([{ projectId: 'p' }]);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('/call?token=s3cr%2Bt');
    expect(init?.method).toBe('POST');
    expect(JSON.parse(String(init?.body))).toEqual({ command: 'open_project', args: { projectPath: '/r/a.vantrel' } });
  });

  it('resolves null results and rejects with the core sentence unchanged', async () => {
    vi.stubGlobal('fetch', answerWith(200, '{"ok":null}'));
    await expect(call('write_text_file', { path: '/x', contents: '' })).resolves.toBeNull();
    vi.stubGlobal('fetch', answerWith(200, '{"error":"Choose a Vantrel project folder ending in .vantrel."}'));
    await expect(call('open_project', { projectPath: '/x' })).rejects.toBe('Choose a Vantrel project folder ending in .vantrel.');
  });

  it('rejects with an Error, not a sentence, when the answer is not the core speaking', async () => {
    for (const fetch of [answerWith(403, 'forbidden'), answerWith(200, 'not json'), answerWith(200, '[1]')]) {
      vi.stubGlobal('fetch', fetch);
      const reason = await call('list_recent_projects').catch((failure: unknown) => failure);
      expect(reason).toBeInstanceOf(Error);
      expect(failureSentence(reason, 'fixed sentence')).toBe('fixed sentence');
    }
  });

  it('asks in the page when the server has no native dialog', async () => {
    vi.stubGlobal('fetch', answerWith(200, '{"ok":{"prompt":true}}'));
    const prompter = vi.fn(async () => ['/data/a.csv', '/data/b.bib']);
    setPathPrompter(prompter);
    const filters = [{ name: 'All files', extensions: ['*'] }];
    await expect(openDialog({ multiple: true, directory: false, filters })).resolves.toEqual(['/data/a.csv', '/data/b.bib']);
    expect(prompter).toHaveBeenCalledWith({ kind: 'open', multiple: true, directory: false, filters });
    await expect(saveDialog({ defaultPath: 'x.vantrel', filters })).resolves.toBe('/data/a.csv');
  });

  it('counts only a native save dialog as confirming the replacement of an existing file', async () => {
    const filters = [{ name: 'CSV', extensions: ['csv'] }];
    setPathPrompter(async () => ['/data/typed.csv']);
    vi.stubGlobal('fetch', answerWith(200, '{"ok":{"prompt":true}}'));
    await expect(chooseSaveFile({ defaultPath: 'x.csv', filters })).resolves.toEqual({
      path: '/data/typed.csv',
      replaceConfirmed: false,
    });
    vi.stubGlobal('fetch', answerWith(200, '{"ok":"/data/chosen.csv"}'));
    await expect(chooseSaveFile({ defaultPath: 'x.csv', filters })).resolves.toEqual({
      path: '/data/chosen.csv',
      replaceConfirmed: true,
    });
    vi.stubGlobal('fetch', answerWith(200, '{"ok":null}'));
    await expect(chooseSaveFile({ defaultPath: 'x.csv', filters })).resolves.toBeNull();
  });
});

describe('window channel', () => {
  afterEach(() => vi.unstubAllGlobals());

  function channel(postMessage: (message: string) => Promise<unknown>) {
    const handler = { postMessage: vi.fn(postMessage) };
    vi.stubGlobal('window', { location: { search: '' }, webkit: { messageHandlers: { vantrel: handler } } });
    return handler;
  }

  it('sends one JSON text and parses the JSON text answered', async () => {
    const handler = channel(async () => '{"appVersion":"0.3.0-beta.1","storageMode":"local"}');
    await expect(call('get_system_status')).resolves.toEqual({ appVersion: '0.3.0-beta.1', storageMode: 'local' });
    expect(handler.postMessage).toHaveBeenCalledWith('{"command":"get_system_status","args":{}}');
  });

  it('passes on the failure sentence whether the web view rejects with text or an Error', async () => {
    channel(async () => Promise.reject('Unknown title matching level.'));
    await expect(call('set_title_matching', { level: 3 })).rejects.toBe('Unknown title matching level.');
    channel(async () => Promise.reject(new Error('Unknown title matching level.')));
    await expect(call('set_title_matching', { level: 3 })).rejects.toBe('Unknown title matching level.');
  });

  it.each([
    ['one path', '"/p/Review.vantrel"', ['/p/Review.vantrel']],
    ['several paths', '["/a.csv","/b.csv"]', ['/a.csv', '/b.csv']],
    ['cancelled', 'null', null],
    ['an empty choice', '[]', null],
  ])('an open dialog answering %s', async (_, answer, paths) => {
    const handler = channel(async () => answer);
    await expect(openDialog({ multiple: false, directory: true, title: 'Open a Vantrel project', filters: [] })).resolves.toEqual(paths);
    expect(JSON.parse(handler.postMessage.mock.calls[0][0])).toEqual({
      command: 'dialog_open',
      args: { multiple: false, directory: true, filters: [], defaultPath: null, title: 'Open a Vantrel project' },
    });
  });
});

describe('callWithProgress', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal('window', { location: { search: '?token=t' } });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('asks how far the call has got while it is pending, and ends with no progress', async () => {
    let finish: (response: Response) => void = () => {};
    const fetch = vi.fn(async (_url: string, init?: RequestInit) => {
      const { command } = JSON.parse(String(init?.body));
      if (command === 'get_progress') return new Response('{"ok":{"item":"a.csv","done":5,"total":10}}');
      return new Promise<Response>((resolve) => (finish = resolve));
    });
    vi.stubGlobal('fetch', fetch);
    const reports: unknown[] = [];
    const answer = callWithProgress('inspect_import_many', { paths: ['/a.csv'] }, (report) => reports.push(report));
    await vi.advanceTimersByTimeAsync(600);
    expect(reports).toEqual([
      { item: 'a.csv', done: 5, total: 10 },
      { item: 'a.csv', done: 5, total: 10 },
    ]);
    finish(new Response('{"ok":1}'));
    await expect(answer).resolves.toBe(1);
    await vi.advanceTimersByTimeAsync(600);
    expect(reports.at(-1)).toBeNull();
    expect(reports).toHaveLength(3);
  });
});
