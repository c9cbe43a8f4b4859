// What differs between the two records of a possible duplicate, so that the
// card can mark it: words one text has and the other lacks, and whole values
// that disagree.

/** A run of a text, marked when it differs from the other record. */
export interface TextPiece {
  text: string;
  differs: boolean;
}

// Words compare by their letters and digits, case and accents aside, so that
// "Discontents." and "discontents" or "Hémolytic" and "hemolytic" agree.
function wordKey(word: string): string {
  return word
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, '');
}

/** Whether two values read the same once case, accents and punctuation are set aside. */
export function sameValue(a: string, b: string): boolean {
  return a.split(/\s+/).map(wordKey).join(' ').trim() === b.split(/\s+/).map(wordKey).join(' ').trim();
}

/**
 * The text cut into runs, each word marked when the other text lacks it; the
 * spaces between two marked words belong to the marked run. Words of
 * punctuation alone are never marked.
 */
export function markWords(text: string, other: string): TextPiece[] {
  const others = new Set(other.split(/\s+/).map(wordKey).filter((key) => key !== ''));
  const tokens = text.split(/(\s+)/).filter((token) => token !== '');
  const marked = tokens.map((token) => {
    const key = /^\s+$/.test(token) ? '' : wordKey(token);
    return { text: token, differs: key !== '' && !others.has(key) };
  });
  marked.forEach((piece, at) => {
    if (/^\s+$/.test(piece.text)) piece.differs = Boolean(marked[at - 1]?.differs && marked[at + 1]?.differs);
  });
  const pieces: TextPiece[] = [];
  for (const piece of marked) {
    const last = pieces[pieces.length - 1];
    if (last && last.differs === piece.differs) last.text += piece.text;
    else pieces.push({ ...piece });
  }
  return pieces;
}
