// Draws a PRISMA figure as SVG. Every colour and font is an attribute of the
// drawing itself, so the serialised markup renders the same as a PNG.

import type { Ref } from 'preact';
import type { View } from '../types';
import { BAND_WIDTH, BAND_X, FOOTNOTE_X, LINE_HEIGHT, type PrismaBox, type PrismaFigure } from './prisma';

const INK = '#14161a';
const MUTED = '#6b6f76';
const CARD2 = '#f0eee9';
const DIM_BORDER = '#a9aaad';
const FONT = "'Times New Roman', Times, serif";
const HEAD_ID = 'prisma-arrow-head';

interface PrismaDiagramProps {
  figure: PrismaFigure;
  onShowSheet: (view: View) => void;
  svgRef?: Ref<SVGSVGElement>;
}

export function PrismaDiagram({ figure, onShowSheet, svgRef }: PrismaDiagramProps) {
  return (
    <svg
      ref={svgRef}
      xmlns="http://www.w3.org/2000/svg"
      width={figure.width}
      height={figure.height}
      viewBox={`0 0 ${figure.width} ${figure.height}`}
      role="img"
      aria-label="PRISMA 2020 flow diagram"
      font-family={FONT}
    >
      <defs>
        <marker id={HEAD_ID} viewBox="0 0 10 10" refX="10" refY="5" markerWidth="6" markerHeight="6" orient="auto">
          <path d="M0,0 L10,5 L0,10 z" fill={INK} />
        </marker>
      </defs>
      <rect width={figure.width} height={figure.height} fill="#ffffff" />
      {figure.bands.map((band) => (
        <g key={band.name}>
          <rect x={BAND_X} y={band.y} width={BAND_WIDTH} height={band.height} fill={CARD2} />
          <text
            x={BAND_X + BAND_WIDTH / 2}
            y={band.y + band.height / 2}
            transform={`rotate(-90 ${BAND_X + BAND_WIDTH / 2} ${band.y + band.height / 2})`}
            text-anchor="middle"
            dominant-baseline="central"
            font-size="10"
            font-weight="600"
            fill={MUTED}
          >
            {band.name}
          </text>
        </g>
      ))}
      {figure.lines.map((line) => (
        <line
          key={`${line.x1},${line.y1},${line.x2},${line.y2}`}
          x1={line.x1}
          y1={line.y1}
          x2={line.x2}
          y2={line.y2}
          stroke={INK}
          stroke-width="1"
          marker-end={line.head ? `url(#${HEAD_ID})` : undefined}
        />
      ))}
      {figure.boxes.map((box) => (
        <DiagramBox key={box.id} box={box} onShowSheet={onShowSheet} />
      ))}
      <text x={FOOTNOTE_X} y={figure.footnoteY} font-size="9.5" fill={MUTED}>
        {figure.footnote}
      </text>
    </svg>
  );
}

function DiagramBox({ box, onShowSheet }: { box: PrismaBox; onShowSheet: (view: View) => void }) {
  const target = box.target;
  return (
    <g
      class={target ? 'prisma-box linked' : 'prisma-box'}
      data-box={box.id}
      data-dim={box.dim ? 'yes' : 'no'}
      style={target ? 'cursor: pointer' : undefined}
      role={target ? 'link' : undefined}
      tabIndex={target ? 0 : undefined}
      onClick={target ? () => onShowSheet(target) : undefined}
      onKeyDown={
        target
          ? (event) => {
              if (event.key === 'Enter') onShowSheet(target);
            }
          : undefined
      }
    >
      <rect
        x={box.x + 0.5}
        y={box.y + 0.5}
        width={box.width - 1}
        height={box.height - 1}
        fill="#ffffff"
        stroke={box.dim ? DIM_BORDER : INK}
        stroke-width="1"
        stroke-dasharray={box.dim ? '3 2' : undefined}
      />
      {box.lines.map((line, index) => (
        <text
          key={index}
          x={box.x + 10}
          y={box.y + 18 + index * LINE_HEIGHT}
          font-size="10.5"
          font-weight={index < box.headingLines ? 600 : 400}
          fill={box.dim && index >= box.headingLines ? MUTED : INK}
        >
          {line}
        </text>
      ))}
    </g>
  );
}
