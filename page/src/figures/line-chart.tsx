// The line chart of documents per year: its geometry is computed from the
// counts alone, then drawn as a fixed-size vector figure.

import { formatCount } from '../format';
import { roundTicks } from './ticks';

export const LINE_WIDTH = 640;
export const LINE_HEIGHT = 260;
const TOP = 16;
const RIGHT = 16;
const BOTTOM = 48;
const LEFT = 64;
const PLOT_WIDTH = LINE_WIDTH - LEFT - RIGHT;
const PLOT_HEIGHT = LINE_HEIGHT - TOP - BOTTOM;
const BASELINE = TOP + PLOT_HEIGHT;

export interface LinePoint {
  year: number;
  count: number;
  x: number;
  y: number;
}

export interface LineChartGeometry {
  points: LinePoint[];
  grid: { value: number; y: number }[];
  /** The polygon under the curve, as an SVG points list. */
  area: string;
  /** The curve through every point, as an SVG points list. */
  curve: string;
  yearLabels: { year: number; x: number }[];
}

/**
 * Every year from the first to the last, with 0 for a year without documents,
 * so that the axis keeps the distance between years.
 */
export function yearSeries(documentsPerYear: Record<string, number>): { year: number; count: number }[] {
  const years = Object.keys(documentsPerYear)
    .map(Number)
    .filter(Number.isInteger)
    .sort((a, b) => a - b);
  if (years.length === 0) return [];
  const series = [];
  for (let year = years[0]; year <= years[years.length - 1]; year += 1) {
    series.push({ year, count: documentsPerYear[String(year)] ?? 0 });
  }
  return series;
}

export function lineChartGeometry(documentsPerYear: Record<string, number>): LineChartGeometry {
  const series = yearSeries(documentsPerYear);
  const n = series.length;
  const ticks = roundTicks(Math.max(1, ...series.map((entry) => entry.count)));
  const max = ticks[ticks.length - 1];
  const x = (i: number) => (n > 1 ? LEFT + (i * PLOT_WIDTH) / (n - 1) : LEFT);
  const y = (value: number) => TOP + PLOT_HEIGHT - (value / max) * PLOT_HEIGHT;
  const points = series.map((entry, i) => ({ ...entry, x: x(i), y: y(entry.count) }));
  const grid = ticks.map((value) => ({ value, y: y(value) }));
  const curve = points.map((point) => `${point.x},${point.y}`).join(' ');
  const area = n > 0 ? `${LEFT},${BASELINE} ${curve} ${x(n - 1)},${BASELINE}` : '';
  const every = Math.max(1, Math.ceil(n / 12));
  const yearLabels = points
    .filter((_, i) => i % every === 0 || i === n - 1)
    .map((point) => ({ year: point.year, x: point.x }));
  return { points, grid, area, curve, yearLabels };
}

const INK = '#14161a';
const LINE = '#e4e1da';
// Axis and value labels are a darker grey than the screen's muted text: a
// figure is read printed at a third of its drawn size.
const LABEL = '#4a4e55';
const FIGURE_FONT = "'Times New Roman', Times, serif";

export function LineChart({ documentsPerYear }: { documentsPerYear: Record<string, number> }) {
  const geometry = lineChartGeometry(documentsPerYear);
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={LINE_WIDTH}
      height={LINE_HEIGHT}
      viewBox={`0 0 ${LINE_WIDTH} ${LINE_HEIGHT}`}
      role="img"
      aria-label="Documents published per year"
      font-family={FIGURE_FONT}
    >
      <rect width={LINE_WIDTH} height={LINE_HEIGHT} fill="#ffffff" />
      {geometry.grid.map((line, i) => (
        <g key={i}>
          <line x1={LEFT} x2={LINE_WIDTH - RIGHT} y1={line.y} y2={line.y} stroke={LINE} stroke-width="1" />
          <text x={LEFT - 8} y={line.y + 4} font-size="11" fill={LABEL} text-anchor="end">
            {formatCount(line.value)}
          </text>
        </g>
      ))}
      {geometry.points.length > 0 && (
        <>
          <polygon points={geometry.area} fill={INK} fill-opacity="0.07" />
          <polyline points={geometry.curve} fill="none" stroke={INK} stroke-width="2" stroke-linejoin="round" />
        </>
      )}
      {geometry.points.map((point) => (
        <circle key={point.year} cx={point.x} cy={point.y} r="2.5" fill={INK}>
          <title>{`${point.year}: ${formatCount(point.count)}`}</title>
        </circle>
      ))}
      {geometry.yearLabels.map((label) => (
        <text key={label.year} x={label.x} y={BASELINE + 18} font-size="11" fill={LABEL} text-anchor="middle">
          {label.year}
        </text>
      ))}
      <text x={LEFT + PLOT_WIDTH / 2} y={LINE_HEIGHT - 6} font-size="12" fill={INK} text-anchor="middle">
        Year
      </text>
      <text
        transform={`translate(14 ${TOP + PLOT_HEIGHT / 2}) rotate(-90)`}
        font-size="12"
        fill={INK}
        text-anchor="middle"
      >
        Documents
      </text>
    </svg>
  );
}
