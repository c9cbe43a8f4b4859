// Text (and, for tables, HTML) onto the system clipboard. The asynchronous clipboard is there in
// secure contexts (the window's own scheme, browser mode on 127.0.0.1); where it
// is missing or refuses, the older copy command is tried before giving up.

/**
 * Whether the text reached the clipboard. With `html` the clipboard holds
 * both forms: a word processor pastes the HTML (a table), a plain editor the text.
 */
export async function copyText(text: string, html?: string): Promise<boolean> {
  try {
    if (html !== undefined && navigator.clipboard?.write && typeof ClipboardItem !== 'undefined') {
      await navigator.clipboard.write([
        new ClipboardItem({
          'text/plain': new Blob([text], { type: 'text/plain' }),
          'text/html': new Blob([html], { type: 'text/html' }),
        }),
      ]);
      return true;
    }
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch {
    // Refused: try the copy command below.
  }
  return copyWithCommand(text, html);
}

function copyWithCommand(text: string, html?: string): boolean {
  // The copy event lets the page say what is copied, in both forms.
  const fill = (event: ClipboardEvent) => {
    if (!event.clipboardData) return;
    event.clipboardData.setData('text/plain', text);
    if (html !== undefined) event.clipboardData.setData('text/html', html);
    event.preventDefault();
  };
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.style.position = 'fixed';
  field.style.opacity = '0';
  document.body.append(field);
  field.select();
  document.addEventListener('copy', fill);
  try {
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    document.removeEventListener('copy', fill);
    field.remove();
  }
}
