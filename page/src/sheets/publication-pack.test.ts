import { describe, expect, it } from 'vitest';
import { methodParagraph, packDocument, type PackInputs } from './publication-pack';
import { sampleSummary } from './summary-sample';

const inputs: PackInputs = {
  projectName: 'Review <draft> & notes',
  version: '0.3.0-beta.1',
  date: '12/15/2026',
  titleMatching: 1,
  figures: { years: 'data:image/png;base64,AAAA', abdc: null, journals: 'data:image/png;base64,BBBB' },
};

describe('methodParagraph', () => {
  it('states the figures, the lists and how each list was matched', () => {
    const text = methodParagraph(sampleSummary(), '0.3.0-beta.1', 1);
    expect(text).toContain('imported into Vantrel Studio v0.3.0-beta.1,');
    expect(text).toContain('a single dataset of 1,200 documents published in 310 journals over 2019–2021.');
    expect(text).toContain(
      'ABDC Journal Quality List 2025 and the Chartered ABS Academic Journal Guide 2024 by exact ISSN where available and by normalised journal title otherwise',
    );
    expect(text).toContain('Scopus source metrics (SCImago SJR 2024) and the FT50 list by normalised journal title only');
    expect(text).toContain("at the “standard (& = and, leading 'The' ignored)” title-matching level");
    expect(text).toContain('40 documents (3.3%) appeared in journals rated in the ABDC Journal Quality List 2025.');
    expect(text).toContain('received 15,432 citations in total, averaging 12.86 per document, with 81.3% of documents');
    expect(text).not.toContain('CiteScore');
  });

  it.each([
    [
      'one of everything',
      { documents: 1, sources: 1, totalCitations: 1, yearMin: 2020, yearMax: 2020, abdcDistribution: [['B', 1]] },
      ['dataset of 1 document published in 1 journal in 2020.', '1 document (100.0%) appeared in a journal rated', 'received 1 citation in total'],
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
    const text = methodParagraph(sampleSummary(summaryChanges as never), '0.3.0-beta.1', titleMatching);
    for (const part of expected) expect(text).toContain(part);
  });
});

/** The cell texts of the pack's table row whose first cell is `first`. */
function rowCells(pack: string, first: string): string[] {
  const row = pack.split('\n').find((line) => line.startsWith('<tr') && line.includes(`>${first}</td>`));
  return [...(row ?? '').matchAll(/<td[^>]*>([^<]*)<\/td>/g)].map((match) => match[1]);
}

describe('packDocument', () => {
  const pack = packDocument(sampleSummary(), inputs);

  it('escapes the project name and table cells, and numbers tables and drawn figures separately', () => {
    expect(pack).toContain('<title>Review &lt;draft&gt; &amp; notes</title>');
    expect(pack).toContain('<h1>Review &lt;draft&gt; &amp; notes</h1>');
    expect(rowCells(pack, 'Banking, Money &amp; Markets')).toHaveLength(6);
    expect(pack.match(/<p class="tnum">(Table|Figure) \d<\/p>\n<p class="ttitle">[^<]*/g)).toEqual([
      '<p class="tnum">Table 1</p>\n<p class="ttitle">Main information about the dataset',
      '<p class="tnum">Figure 1</p>\n<p class="ttitle">Annual scientific production',
      '<p class="tnum">Table 2</p>\n<p class="ttitle">Annual scientific production',
      '<p class="tnum">Figure 2</p>\n<p class="ttitle">Most productive sources',
      '<p class="tnum">Table 3</p>\n<p class="ttitle">Distribution of documents by journal quality rating',
      '<p class="tnum">Table 4</p>\n<p class="ttitle">Most relevant sources',
      '<p class="tnum">Table 5</p>\n<p class="ttitle">Most cited documents',
      '<p class="tnum">Table 6</p>\n<p class="ttitle">Most productive authors',
    ]);
    expect(pack).toContain('<img src="data:image/png;base64,BBBB"');
    expect(pack).toContain('Bars in green were matched to the reference lists by exact ISSN.');
  });

  it('writes the main information with plain digits, dashes for missing ratings and years', () => {
    expect(rowCells(pack, 'Total citations')).toEqual(['Total citations', '15432']);
    expect(rowCells(pack, 'Documents cited at least once (%)')).toEqual(['Documents cited at least once (%)', '81.3']);
    expect(rowCells(pack, 'Annual growth rate (%)')).toEqual(['Annual growth rate (%)', '50.0']);
    expect(rowCells(pack, 'Banking, Money &amp; Markets')).toEqual(['Banking, Money &amp; Markets', '12', '80', '—', '—', '—']);
    expect(rowCells(pack, 'Untitled\tnote')).toEqual(['Untitled\tnote', '', '—', '', '0']);
    // The last row of each table carries the closing rule on its cells.
    expect(pack).toContain('<tr class="last"><td style="padding: 3pt 6pt; border-bottom: 1px solid black">Untitled\tnote</td>');
    expect(packDocument(sampleSummary({ annualGrowth: null }), inputs)).not.toContain('Annual growth rate');
  });
});
