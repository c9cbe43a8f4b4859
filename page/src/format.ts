// How numbers and dates read everywhere in the page.

export const MISSING = '—';

/** The number of core fields a file can map: title, authors, year, journal, citations, DOI, ISSN. */
export const CORE_FIELDS = 7;

export const VERSION = '0.3.0-beta.1';

const grouping = new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });

/** A count with the user's locale grouping (1,234 in English); "—" when there is none. */
export function formatCount(value: number | null | undefined): string {
  return value == null || !Number.isFinite(value) ? MISSING : grouping.format(value);
}

/** A year or score range, joined with an en dash; one value when both ends are the same. */
export function formatRange(low: number, high: number): string {
  return low === high ? String(low) : `${low}–${high}`;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

function localDate(date: Date): string {
  return `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

/**
 * The calendar date of a stored timestamp in local time, written one way
 * everywhere (2026-03-01, which no reader takes for 3 January); "—" when it
 * does not read as a date.
 */
export function formatDate(timestamp: string): string {
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? MISSING : localDate(date);
}

/** The date and local time of a stored timestamp, to the minute: 2026-03-01 09:30. */
export function formatDateTime(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return MISSING;
  return `${localDate(date)} ${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

/** Today's date in the same form. */
export function today(): string {
  return localDate(new Date());
}

/**
 * A path shortened to at most `limit` characters by leaving out the middle,
 * so that its start and its last part (the project folder) stay readable.
 */
export function shortenPathMiddle(path: string, limit: number): string {
  const characters = Array.from(path);
  if (characters.length <= limit) return path;
  const lastPart = Array.from(path.slice(path.lastIndexOf('/')));
  const keepEnd = Math.min(lastPart.length, limit - 4);
  const keepStart = limit - 1 - keepEnd;
  return `${characters.slice(0, keepStart).join('')}…${characters.slice(characters.length - keepEnd).join('')}`;
}

/** The first characters of a text, counted as characters rather than UTF-16 units. */
export function firstCharacters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join('');
}
