// Marks the reviewer's highlight terms in a text: include terms and exclude
// terms, matched whole-word and regardless of case; the longest term wins
// where two start at the same place.

export interface MarkedPiece {
  text: string;
  mark: 'include' | 'exclude' | null;
}

function escapeForPattern(term: string): string {
  return term.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function markTerms(text: string, includeTerms: string[], excludeTerms: string[]): MarkedPiece[] {
  const terms = [
    ...includeTerms.map((term) => ({ term: term.trim(), mark: 'include' as const })),
    ...excludeTerms.map((term) => ({ term: term.trim(), mark: 'exclude' as const })),
  ].filter((entry) => entry.term !== '');
  if (terms.length === 0 || text === '') return [{ text, mark: null }];
  terms.sort((a, b) => b.term.length - a.term.length);
  const kindOf = new Map(terms.map((entry) => [entry.term.toLowerCase(), entry.mark]));
  const pattern = new RegExp(`(?<![\\p{L}\\p{N}])(${terms.map((entry) => escapeForPattern(entry.term)).join('|')})(?![\\p{L}\\p{N}])`, 'giu');
  const pieces: MarkedPiece[] = [];
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    const at = match.index ?? 0;
    if (at > last) pieces.push({ text: text.slice(last, at), mark: null });
    pieces.push({ text: match[0], mark: kindOf.get(match[0].toLowerCase()) ?? 'include' });
    last = at + match[0].length;
  }
  if (last < text.length) pieces.push({ text: text.slice(last), mark: null });
  return pieces;
}
