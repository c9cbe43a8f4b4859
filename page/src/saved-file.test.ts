import { describe, expect, it } from 'vitest';
import { savedFileMessage } from './saved-file';

describe('savedFileMessage', () => {
  it.each([
    ['/home/ana/review/screening-decisions.csv', '255 decisions exported to screening-decisions.csv in /home/ana/review.'],
    ['C:\\Users\\ana\\decisions.csv', '255 decisions exported to decisions.csv in C:\\Users\\ana.'],
    ['/decisions.csv', '255 decisions exported to decisions.csv in /.'],
    ['decisions.csv', '255 decisions exported to decisions.csv.'],
  ])('names the file and its folder: %s', (path, message) => {
    expect(savedFileMessage('255 decisions exported', path)).toBe(message);
  });
});
