// What a message about a saved file says: what was written, the file's name and its folder.

/** "255 decisions exported to screening-decisions.csv in /home/ana/review." */
export function savedFileMessage(what: string, path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  const name = cut >= 0 ? path.slice(cut + 1) : path;
  const folder = cut > 0 ? path.slice(0, cut) : cut === 0 ? path.slice(0, 1) : '';
  return folder ? `${what} to ${name} in ${folder}.` : `${what} to ${name}.`;
}
