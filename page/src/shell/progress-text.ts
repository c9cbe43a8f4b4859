// How progress reads: the item, the share done, and the amount in megabytes.

import { formatCount } from '../format';
import type { ProgressReport } from '../client';

const MEGABYTE = 1000 * 1000;

/** The whole per cent done, from 0 to 100. */
export function progressPercent(report: ProgressReport): number {
  if (report.total <= 0) return 0;
  return Math.min(100, Math.floor((report.done / report.total) * 100));
}

/** "scopus.csv · 42% · 118 of 281 MB"; below a megabyte, with one decimal. */
export function progressLine(report: ProgressReport): string {
  const megabytes = (bytes: number) =>
    report.total < 10 * MEGABYTE ? (bytes / MEGABYTE).toFixed(1) : formatCount(Math.floor(bytes / MEGABYTE));
  return `${report.item} · ${progressPercent(report)}% · ${megabytes(report.done)} of ${megabytes(report.total)} MB`;
}
