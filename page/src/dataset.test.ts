import { describe, expect, it } from 'vitest';
import { issueTotal } from './dataset';

describe('issueTotal', () => {
  it('adds every issue count, and is 0 without issues', () => {
    const issue = (count: number) => ({ kind: 'k', count, guidance: 'g' });
    expect(issueTotal([issue(999), issue(2), issue(0)])).toBe(1001);
    expect(issueTotal([])).toBe(0);
  });
});
