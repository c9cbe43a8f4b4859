import { describe, expect, it } from 'vitest';
import { markTerms } from './highlight';

describe('markTerms', () => {
  it('marks whole words of both kinds regardless of case, longest term first', () => {
    expect(markTerms('Anxiety in adults; child anxiety disorders', ['anxiety disorders', 'Anxiety'], ['adults'])).toEqual([
      { text: 'Anxiety', mark: 'include' },
      { text: ' in ', mark: null },
      { text: 'adults', mark: 'exclude' },
      { text: '; child ', mark: null },
      { text: 'anxiety disorders', mark: 'include' },
    ]);
  });
  it('leaves parts of words and texts without terms alone', () => {
    expect(markTerms('adultery', [], ['adult'])).toEqual([{ text: 'adultery', mark: null }]);
  });
});
