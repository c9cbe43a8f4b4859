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

// Initials as author lists write them: "C.", "M.J.", "M.-A.", "JA".
const isInitials = (word: string) => /^(\p{Lu}\.?-?){1,3}[,;]?$/u.test(word);

/**
 * The text cut into runs, each word marked when the other text lacks it; the
 * spaces between two marked words belong to the marked run. Words of
 * punctuation alone are never marked. With `initials` (author lists, which
 * sources write as "Craig C." or "Craig, Catherine") initials are never marked,
 * nor a given name that the other text gives as an initial.
 */
export function markWords(text: string, other: string, initials = false): TextPiece[] {
  const otherWords = other.split(/\s+/);
  const others = new Set(otherWords.map(wordKey).filter((key) => key !== ''));
  const otherInitials = new Set(otherWords.filter(isInitials).map((word) => wordKey(word).charAt(0)));
  const differs = (token: string) => {
    const key = wordKey(token);
    if (key === '' || others.has(key)) return false;
    if (initials && (isInitials(token) || otherInitials.has(key.charAt(0)))) return false;
    return true;
  };
  const tokens = text.split(/(\s+)/).filter((token) => token !== '');
  const marked = tokens.map((token) => ({ text: token, differs: !/^\s+$/.test(token) && differs(token) }));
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
