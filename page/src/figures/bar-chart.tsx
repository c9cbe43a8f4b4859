// The horizontal bar chart of labelled counts (journal quality grades, leading
// journals): geometry first, then the fixed-size vector figure.

import { formatCount } from '../format';

export const BAR_WIDTH = 760;
const ROW = 26;
const FIRST_ROW = 12;
const TRACK_HEIGHT = 14;

export interface Bar {
  label: string;
  value: number;
  highlighted: boolean;
}

export interface BarRow extends Bar {
  /** The label as drawn, cut to fit the label column. */
  shownLabel: string;
  y: number;
  barWidth: number;
}

export interface BarChartGeometry {
  width: number;
  height: number;
  trackX: number;
  trackWidth: number;
  valueX: number;
  rows: BarRow[];
}

/** How many characters of a label fit a label column of the given width. */
export function labelLimit(labelWidth: number): number {
  return Math.floor((labelWidth - 14) / 6.2);
}

/** The label itself when it fits, else one character fewer than the limit and "…". */
export function cutLabel(label: string, limit: number): string {
  const characters = Array.from(label);
  return characters.length > limit ? `${characters.slice(0, limit - 1).join('')}…` : label;
}

export function barChartGeometry(bars: Bar[], labelWidth: number): BarChartGeometry {
  const trackWidth = BAR_WIDTH - labelWidth - 78;
  const max = Math.max(1, ...bars.map((bar) => bar.value));
  const limit = labelLimit(labelWidth);
  const rows = bars.map((bar, i) => ({
    ...bar,
    shownLabel: cutLabel(bar.label, limit),
    y: FIRST_ROW + ROW * i,
    barWidth: Math.max(2, (bar.value / max) * trackWidth),
  }));
  return {
    width: BAR_WIDTH,
    height: Math.max(60, ROW * bars.length + 24),
    trackX: labelWidth,
    trackWidth,
    valueX: labelWidth + trackWidth + 10,
    rows,
  };
}

const INK = '#14161a';
const VERIFIED = '#1f6f4a';
const LINE = '#e4e1da';
// Axis and value labels are a darker grey than the screen's muted text: a
// figure is read printed at a third of its drawn size.
const LABEL = '#4a4e55';
const FIGURE_FONT = "'Times New Roman', Times, serif";

export function BarChart({ bars, labelWidth }: { bars: Bar[]; labelWidth: number }) {
  const geometry = barChartGeometry(bars, labelWidth);
  // Two bar charts share the page, so the clip is named by the label width.
  const clipId = `bar-labels-${labelWidth}`;
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={geometry.width}
      height={geometry.height}
      viewBox={`0 0 ${geometry.width} ${geometry.height}`}
      role="img"
      aria-label="Distribution chart"
      font-family={FIGURE_FONT}
    >
      <rect width={geometry.width} height={geometry.height} fill="#ffffff" />
      {/* Cut labels fit by their character count; the clip keeps a wide face off the bars as well. */}
      <clipPath id={clipId}>
        <rect width={geometry.trackX - 6} height={geometry.height} />
      </clipPath>
      {geometry.rows.map((row, i) => (
        <g key={i}>
          <text x="6" y={row.y + 14} font-size="12" fill={INK} clip-path={`url(#${clipId})`}>
            <title>{row.label}</title>
            {row.shownLabel}
          </text>
          <rect
            x={geometry.trackX}
            y={row.y + 4}
            width={geometry.trackWidth}
            height={TRACK_HEIGHT}
            rx="3"
            fill={LINE}
            fill-opacity="0.55"
          />
          <rect
            x={geometry.trackX}
            y={row.y + 4}
            width={row.barWidth}
            height={TRACK_HEIGHT}
            rx="3"
            fill={row.highlighted ? VERIFIED : INK}
          />
          <text x={geometry.valueX} y={row.y + 15} font-size="11.5" fill={LABEL}>
            {formatCount(row.value)}
          </text>
        </g>
      ))}
    </svg>
  );
}
