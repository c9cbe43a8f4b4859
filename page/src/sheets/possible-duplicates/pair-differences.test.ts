import { describe, expect, it } from 'vitest';
import { markWords, sameValue } from './pair-differences';

const marked = (text: string, other: string) =>
  markWords(text, other)
    .map((piece) => (piece.differs ? `[${piece.text}]` : piece.text))
    .join('');

describe('markWords', () => {
  it.each([
    ['the same words in another case and punctuation', 'Platform Work and Its Discontents.', 'platform work and its discontents', 'Platform Work and Its Discontents.'],
    ['a trailing annotation', 'Uremic syndrome. [Review] [42 refs]', 'Uremic syndrome', 'Uremic syndrome. [[Review] [42 refs]]'],
    ['one spelling variant', 'Haemolytic anaemia in children', 'Hemolytic anaemia in children', '[Haemolytic] anaemia in children'],
    ['accents aside', 'Étude clinique', 'etude clinique', 'Étude clinique'],
    ['punctuation alone is never marked', 'Work – a study', 'Work a study', 'Work – a study'],
    ['an empty other text marks every word', 'Two words', '', '[Two words]'],
  ])('%s', (_, text, other, expected) => {
    expect(marked(text, other)).toBe(expected);
  });

  it.each([
    ['initials against given names', 'Craig C., Mazerolle M.J., Taylor P.D.', 'Craig, Catherine; Mazerolle, Marc J.; Taylor, Philip D.', 'Craig C., Mazerolle M.J., Taylor P.D.'],
    ['given names against initials', 'Craig, Catherine; Mazerolle, Marc-Andre', 'Craig C., Mazerolle M.-A.', 'Craig, Catherine; Mazerolle, Marc-Andre'],
    ['a surname the other list lacks', 'Craig C., Smith J.', 'Craig C., Jones J.', 'Craig C., [Smith] J.'],
  ])('author lists: %s', (_, text, other, expected) => {
    const shown = markWords(text, other, true)
      .map((piece) => (piece.differs ? `[${piece.text}]` : piece.text))
      .join('');
    expect(shown).toBe(expected);
  });

  it('gives back the text whole', () => {
    const text = '  Spaces   kept [as read] ';
    expect(markWords(text, 'spaces').map((piece) => piece.text).join('')).toBe(text);
  });
});

describe('sameValue', () => {
  it.each([
    ['Work Studies', 'work studies.', true],
    ['J Clin Med', 'Journal of Clinical Medicine', false],
    ['', '', true],
    ['10.1000/pw', '10.1000/PW', true],
  ])('%s and %s: %s', (a, b, same) => {
    expect(sameValue(a, b)).toBe(same);
  });
});
