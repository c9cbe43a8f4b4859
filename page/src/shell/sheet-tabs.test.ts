import { describe, expect, it } from 'vitest';
import { nextTabIndex } from './sheet-tabs';

describe('nextTabIndex', () => {
  it.each([
    ['ArrowRight', 0, 1],
    ['ArrowRight', 4, 0],
    ['ArrowLeft', 0, 4],
    ['ArrowLeft', 3, 2],
    ['Home', 3, 0],
    ['End', 1, 4],
    ['Enter', 1, null],
  ])('%s from tab %i of five', (key, index, next) => {
    expect(nextTabIndex(key, index, 5)).toBe(next);
  });
});
