import { describe, expect, it } from 'vitest';
import type { DuplicateSample } from '../types';
import {
  columnOptionLabel,
  droppedPaths,
  duplicateDetailLine,
  editableMapping,
  fileBreakdownLine,
  originalsNote,
  proposedProjectName,
} from './import-studio-text';

describe('proposedProjectName', () => {
  it.each([
    ['scopus.csv', 'scopus.vantrel'],
    ['export.CSV', 'export.vantrel'],
    ['savedrecs.txt', 'savedrecs.txt.vantrel'],
    ['2 source files', '2 source files.vantrel'],
    ['a/b:c.csv', 'a-b-c.vantrel'],
    ['data.csv.csv', 'data.csv.vantrel'],
    ['.csv', 'Vantrel Project.vantrel'],
    ['', 'Vantrel Project.vantrel'],
  ])('%j → %j', (fileName, proposed) => {
    expect(proposedProjectName(fileName)).toBe(proposed);
  });
});

describe('columnOptionLabel', () => {
  it.each([
    ['Title', 'Deep learning', 'Title · e.g. Deep learning'],
    ['Title', '', 'Title'],
    ['Title', '   ', 'Title'],
    ['Title', undefined, 'Title'],
    ['Abstract', 'abcdefghijklmnopqrstuvwxyz0123456789', 'Abstract · e.g. abcdefghijklmnopqrstuvwxyz01'],
  ])('%j with sample %j', (header, sample, label) => {
    expect(columnOptionLabel(header, sample)).toBe(label);
  });
});

describe('editableMapping', () => {
  it('keeps the seven core fields, the abstract and the keywords', () => {
    const detected = {
      title: 'T', authors: 'A', year: '', journal: 'J', citations: '', doi: 'D', issn: '', abstract: 'AB', keywords: 'KW', language: 'L',
    };
    expect(editableMapping(detected)).toEqual({
      title: 'T', authors: 'A', year: '', journal: 'J', citations: '', doi: 'D', issn: '', abstract: 'AB', keywords: 'KW',
    });
  });
});

describe('breakdown lines', () => {
  it('describes a file, with skipped duplicates only when it had any', () => {
    const file = { fileName: 'a.csv', sourceFormat: 'Scopus CSV', totalRecords: 1204, keptRecords: 1180, duplicateRecords: 0 };
    expect(fileBreakdownLine(file)).toBe('Scopus CSV · 1,204 rows · 1,180 kept');
    expect(fileBreakdownLine({ ...file, duplicateRecords: 24 })).toBe('Scopus CSV · 1,204 rows · 1,180 kept · 24 duplicates skipped');
  });

  it('marks what a duplicate sample lacks', () => {
    const sample: DuplicateSample = {
      fileName: 'b.txt',
      title: 'Some paper',
      year: 2019,
      journal: 'Management Science',
      doi: '10.1/x',
      matchedOn: 'Same DOI',
    };
    expect(duplicateDetailLine(sample)).toBe('2019 · Management Science · 10.1/x · Same DOI · b.txt');
    expect(duplicateDetailLine({ ...sample, year: null, journal: '', doi: '', matchedOn: 'Same title and year' })).toBe(
      '— · — · no DOI · Same title and year · b.txt',
    );
  });
});

describe('originalsNote', () => {
  it.each([
    ['Merged import', 'Your original files remain unchanged.'],
    ['BibTeX', 'Your original file remains unchanged.'],
  ])('%s', (sourceFormat, note) => {
    expect(originalsNote(sourceFormat)).toBe(note);
  });
});

describe('droppedPaths', () => {
  it.each([
    ['file:///home/ana/My%20exports/scopus.csv\r\nfile:///tmp/b.bib', ['/home/ana/My exports/scopus.csv', '/tmp/b.bib']],
    ['# a comment\nhttps://example.org/a.csv\nfile:///x/caf%C3%A9.txt\n', ['/x/café.txt']],
    ['', []],
  ])('%j', (list, paths) => {
    expect(droppedPaths(list)).toEqual(paths);
  });
});
