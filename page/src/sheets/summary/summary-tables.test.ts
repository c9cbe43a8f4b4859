import { describe, expect, it } from 'vitest';
import { sampleSummary } from './summary-sample';
import { csvText, htmlTable, summaryTable, tabSeparatedText } from './summary-tables';

describe('summary tables', () => {
  it('lists the main information with plain digits, leaving out a growth rate the core does not give', () => {
    expect(tabSeparatedText(summaryTable('main', sampleSummary()))).toBe(
      [
        'Measure\tValue',
        'Timespan\t2019–2021',
        'Documents\t1200',
        'Sources (journals)\t310',
        'Authors\t2875',
        'Total citations\t15432',
        'Average citations per document\t12.86',
        'Documents with at least one citation\t81.3%',
        'Annual growth rate\t50.0%',
      ].join('\n'),
    );
    const withoutYears = summaryTable('main', sampleSummary({ yearMin: null, yearMax: undefined, annualGrowth: null }));
    expect(withoutYears.rows).toHaveLength(7);
    expect(withoutYears.rows[0]).toEqual(['Timespan', '—–—']);
  });

  it('keeps only the years with documents, in ascending order, and the share of each grade', () => {
    expect(summaryTable('years', sampleSummary()).rows).toEqual([
      ['2019', 400],
      ['2021', 900],
    ]);
    expect(summaryTable('abdc', sampleSummary()).rows).toEqual([
      ['A*', 40, '3.3'],
      ['Not listed', 1160, '96.7'],
    ]);
  });

  it('writes CSV cells quoted only when they hold a quote, comma or line break', () => {
    const summary = sampleSummary();
    expect(csvText(summaryTable('sources', summary))).toBe(
      [
        'Journal,Papers,Citations,ABDC,ABS,SJR quartile',
        'Journal of Finance,40,2300,A*,4*,Q1',
        '"Banking, Money & Markets",12,80,,,',
      ].join('\n'),
    );
    expect(csvText({ columns: ['Title'], rows: [['two\nlines'], ['carriage\rreturn']] })).toBe(
      'Title\n"two\nlines"\n"carriage\rreturn"',
    );
  });

  it('copies cells unchanged, tabs included, and leaves a missing year empty', () => {
    const table = summaryTable('papers', sampleSummary());
    expect(tabSeparatedText(table).split('\n')).toEqual([
      'Title\tAuthors\tYear\tJournal\tCitations',
      'Trust "in" markets\tSmith, J.; Jones, K.\t2020\tJournal of Finance\t1234',
      'Untitled\tnote\t\t\t\t0',
    ]);
    expect(csvText(table).split('\n')[1]).toBe('"Trust ""in"" markets","Smith, J.; Jones, K.",2020,Journal of Finance,1234');
  });

  it('copies the HTML form as a table with a header row, text escaped and counts on the right', () => {
    const html = htmlTable({ columns: ['Journal', 'Papers'], rows: [['Banking <Money> & "Markets"', 12]] });
    expect(html).toBe(
      '<table border="1" style="border-collapse:collapse"><thead><tr><th>Journal</th><th>Papers</th></tr></thead>' +
        '<tbody><tr><td>Banking &lt;Money&gt; &amp; &quot;Markets&quot;</td><td style="text-align:right">12</td></tr></tbody></table>',
    );
  });
});
