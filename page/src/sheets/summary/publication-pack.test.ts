import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { methodParagraph, packBytes, type MethodInputs, type PackInputs } from './publication-pack';
import { sampleSummary } from './summary-sample';

// A one-pixel PNG, enough for the document to hold a picture.
const PIXEL = Uint8Array.from(
  atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='),
  (c) => c.charCodeAt(0),
);

const method: MethodInputs = {
  version: '0.3.0-beta.1',
  titleMatching: 1,
  sources: [
    { name: 'Scopus', kind: 'database', records: 900 },
    { name: 'Web of Science', kind: 'database', records: 361 },
  ],
  duplicatesAutomatic: 56,
  duplicatesConfirmed: 4,
  recordsSkipped: 1,
  run: { label: 'ABDC 2025 ≥ A', included: 700, excluded: 500 },
  titleAbstract: null,
};

const inputs: PackInputs = {
  ...method,
  projectName: 'Review <draft> & notes',
  date: '2026-12-15',
  figures: { years: { png: PIXEL, width: 640, height: 260 }, abdc: null, journals: { png: PIXEL, width: 760, height: 300 } },
};

describe('methodParagraph', () => {
  it('states the figures, the lists and how each list was matched', () => {
    const text = methodParagraph(sampleSummary(), method);
    expect(text).toContain('imported into Vantrel Studio v0.3.0-beta.1.');
    expect(text).toContain('The resulting dataset holds 1,200 documents published in 310 journals over 2019–2021.');
    expect(text).toContain(
      'ABDC Journal Quality List 2025 and the Chartered ABS Academic Journal Guide 2024 by exact ISSN where available and by normalised journal title otherwise',
    );
    expect(text).toContain('Scopus source metrics (SCImago SJR 2024) and the FT50 list by normalised journal title only');
    expect(text).toContain("at the “standard (& = and, leading 'The' ignored)” title-matching level");
    expect(text).toContain('40 documents (3.3%) appeared in journals rated in the ABDC Journal Quality List 2025.');
    expect(text).toContain('received 15,432 citations in total, averaging 12.86 per document, with 81.3% of documents');
    expect(text).not.toContain('CiteScore');
  });

  it('states the records identified per source, the duplicates removed each way and the screening', () => {
    const text = methodParagraph(sampleSummary(), method);
    expect(text).toMatch(/^1,261 records were identified from Scopus \(n = 900\) and Web of Science \(n = 361\), exported and imported/);
    expect(text).toContain('56 duplicate records were removed automatically');
    expect(text).toContain('4 further duplicates were confirmed by the reviewer');
    expect(text).toContain('1 record was set aside');
    expect(text).toContain('screened by journal quality with the rule “ABDC 2025 ≥ A”, which included 700 and excluded 500 records.');
    expect(text).not.toContain('Titles and abstracts');
    const screened = methodParagraph(sampleSummary(), { ...method, titleAbstract: { screened: 700, included: 120, excluded: 580 } });
    expect(screened).toContain('Titles and abstracts of 700 records were screened in Vantrel Studio: 120 included and 580 excluded.');
    const bare = methodParagraph(sampleSummary(), { ...method, duplicatesConfirmed: 0, recordsSkipped: 0, run: null });
    expect(bare).not.toContain('confirmed by the reviewer');
    expect(bare).not.toContain('set aside');
    expect(bare).not.toContain('journal quality with the rule');
  });

  it.each([
    [
      'one of everything',
      { documents: 1, sources: 1, totalCitations: 1, yearMin: 2020, yearMax: 2020, abdcDistribution: [['B', 1]] },
      ['dataset holds 1 document published in 1 journal in 2020.', '1 document (100.0%) appeared in a journal rated', 'received 1 citation in total'],
    ],
    [
      'no years',
      { yearMin: null, yearMax: null },
      ['published in 310 journals over the period covered by the dataset.'],
    ],
    [
      'no ABDC-listed journal',
      { abdcDistribution: [['Not listed', 1200]] },
      ['None of the documents appeared in a journal rated in the ABDC Journal Quality List 2025.'],
    ],
    ['the exact level', { titleMatching: 0 }, ['at the “exact” title-matching level']],
  ] as const)('with %s', (_, changes, expected) => {
    const { titleMatching = 1, ...summaryChanges } = changes as { titleMatching?: number };
    const text = methodParagraph(sampleSummary(summaryChanges as never), { ...method, titleMatching });
    for (const part of expected) expect(text).toContain(part);
  });
});

/** The document part of the pack, as Word reads it. */
async function documentXml(pack: PackInputs): Promise<string> {
  const files = unzipSync(await packBytes(sampleSummary(), pack));
  expect(Object.keys(files).some((name) => name.startsWith('word/media/'))).toBe(true);
  return strFromU8(files['word/document.xml']);
}

/** The texts of a Word table row whose first cell reads `first`. */
function rowCells(xml: string, first: string): string[] {
  const rows = xml.match(/<w:tr>.*?<\/w:tr>/gs) ?? [];
  const cells = (row: string) => (row.match(/<w:tc>.*?<\/w:tc>/gs) ?? []).map((c) => [...c.matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((m) => m[1]).join(''));
  return cells(rows.find((row) => cells(row)[0] === first) ?? '');
}

describe('the pack document', () => {
  it('is a Word document: captions kept with what follows, heading rows that repeat, rows that never split', async () => {
    const xml = await documentXml(inputs);
    const captions = [...xml.matchAll(/<w:t[^>]*>((?:Table|Figure) \d)<\/w:t>/g)].map((m) => m[1]);
    expect(captions).toEqual(['Table 1', 'Figure 1', 'Table 2', 'Figure 2', 'Table 3', 'Table 4', 'Table 5', 'Table 6']);
    expect(xml.match(/<w:tbl>/g)).toHaveLength(6);
    expect(xml.match(/<w:tblHeader\/>/g)).toHaveLength(6);
    // every row of every table refuses to split
    expect(xml.match(/<w:cantSplit\/>/g)?.length).toBe(xml.match(/<w:tr>/g)?.length);
    // the number and title of a caption are each kept with the next paragraph
    const tableCaption = xml.slice(0, xml.indexOf('>Table 1<'));
    expect(tableCaption.slice(tableCaption.lastIndexOf('<w:p>'))).toContain('<w:keepNext/>');
    expect(xml.match(/<w:drawing>/g)).toHaveLength(2);
    expect(xml).not.toContain('w:br w:type="page"');
    expect(xml).toContain('Review &lt;draft&gt; &amp; notes');
  });

  it('writes the tables with plain digits and dashes for missing ratings and years', async () => {
    const xml = await documentXml(inputs);
    expect(rowCells(xml, 'Total citations')).toEqual(['Total citations', '15432']);
    expect(rowCells(xml, 'Documents cited at least once (%)')).toEqual(['Documents cited at least once (%)', '81.3']);
    expect(rowCells(xml, 'Banking, Money &amp; Markets')).toEqual(['Banking, Money &amp; Markets', '12', '80', '—', '—', '—']);
    expect(rowCells(xml, 'Untitled\tnote')).toEqual(['Untitled\tnote', '', '—', '', '0']);
  });
});
