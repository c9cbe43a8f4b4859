// How progress reads: the item, the share done, and the amount in megabytes;
// a phase whose share cannot be measured reads as its name alone.

import { formatCount } from '../format';
import type { ProgressReport } from '../client';

const MEGABYTE = 1000 * 1000;

/** The whole per cent done, from 0 to 100, or null for a named phase ("Building indexes…"), which has no total. */
export function progressPercent(report: ProgressReport): number | null {
  if (report.total <= 0) return null;
  return Math.min(100, Math.floor((report.done / report.total) * 100));
}

/** "scopus.csv · 42% · 118 of 281 MB"; below 10 MB, with one decimal; a named phase as its name. */
export function progressLine(report: ProgressReport): string {
  const percent = progressPercent(report);
  if (percent === null) return report.item;
  const megabytes = (bytes: number) =>
    report.total < 10 * MEGABYTE ? (bytes / MEGABYTE).toFixed(1) : formatCount(Math.floor(bytes / MEGABYTE));
  return `${report.item} · ${percent}% · ${megabytes(report.done)} of ${megabytes(report.total)} MB`;
}
