// The Maps sheet: a science map of the open project drawn from one
// science_map call, with pan and zoom, a node's links and figures on hover or
// focus, the cluster table, and the map saved as PNG, SVG, GraphML or the map
// and network files mapping tools open.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { call, failureSentence, openDialog, saveDialog } from '../../client';
import { dataAddressBytes, figurePngAddress } from '../../figures/png';
import { formatCount, formatDateTime } from '../../format';
import { ErrorBox } from '../../shell/card-parts';
import { SavedFileNote } from '../../shell/saved-file-note';
import { useScreeningChoices } from '../shared/screening-choices';
import { SheetHeading } from '../shared/sheet-heading';
import type { ProjectCommitSummary, SavedRule } from '../../types';
import {
  type MapView,
  type Overlay,
  clusterColour,
  fittedView,
  focusMarkup,
  mapMarkup,
  zoomedView,
} from './map-drawing';
import { DEFAULT_MAP_SETTINGS, type MapKind, type MapSettings, type ScienceMap } from './map-types';
import { clusterRows, nodeDetails } from './map-figures';
import './maps.css';

const MAP_FAILED = 'The map could not be drawn.';
const SAVE_FAILED = 'The file could not be saved there.';
const DRAWING_HEIGHT = 560;
const ZOOM_STEP = 1.2;

const KINDS: { kind: MapKind; label: string; item: string; items: string }[] = [
  { kind: 'keywords', label: 'Keyword co-occurrence', item: 'keyword', items: 'keywords' },
  { kind: 'authors', label: 'Co-authorship: authors', item: 'author', items: 'authors' },
  { kind: 'countries', label: 'Co-authorship: countries', item: 'country', items: 'countries' },
  { kind: 'cocitation', label: 'Co-citation of references', item: 'cited reference', items: 'cited references' },
  { kind: 'coupling', label: 'Bibliographic coupling', item: 'document', items: 'documents' },
];

type FileFormat = 'graphml' | 'map' | 'network';
const FILE_FORMATS: { format: FileFormat; label: string; suffix: string; filter: string; extension: string }[] = [
  { format: 'graphml', label: 'GraphML', suffix: 'map.graphml', filter: 'GraphML', extension: 'graphml' },
  { format: 'map', label: 'Map file', suffix: 'map.txt', filter: 'Map file', extension: 'txt' },
  { format: 'network', label: 'Network file', suffix: 'network.txt', filter: 'Network file', extension: 'txt' },
];

export function MapsSheet({ project }: { project: ProjectCommitSummary | null }) {
  return (
    <>
      <SheetHeading
        eyebrow="STRUCTURE OF THE FIELD"
        title="Maps"
        subtitle="Which topics travel together, who works with whom, which works the field builds on — clustered and drawn from this project's records."
      />
      {project ? (
        <ProjectMaps project={project} />
      ) : (
        <section class="card maps-empty">
          <h2>No project open</h2>
          <p>Save an import as a project to draw its maps.</p>
        </section>
      )}
    </>
  );
}

/** "at least 3 times", "at least once". */
function atLeast(times: number): string {
  return times === 1 ? 'at least once' : `at least ${formatCount(times)} times`;
}

function requestOf(project: ProjectCommitSummary, settings: MapSettings) {
  return {
    projectPath: project.projectPath,
    kind: settings.kind,
    fields: settings.kind === 'keywords' ? settings.fields : null,
    minOccurrences: settings.minOccurrences,
    topCount: settings.topCount,
    counting: settings.counting,
    resolution: settings.resolution,
    thesaurusPath: settings.thesaurusPath,
    seed: settings.seed,
    screeningRuleId: settings.screeningRuleId,
    titleAbstractIncluded: settings.titleAbstractIncluded,
  };
}

function ProjectMaps({ project }: { project: ProjectCommitSummary }) {
  const [settings, setSettings] = useState<MapSettings>(DEFAULT_MAP_SETTINGS);
  // The settings of the map on screen, which its files are saved with.
  const [drawn, setDrawn] = useState<MapSettings | null>(null);
  const [map, setMap] = useState<ScienceMap | null>(null);
  const [drawing, setDrawing] = useState(false);
  const [error, setError] = useState('');
  const [failure, setFailure] = useState('');
  // The file last saved from the map, told where a failure would be.
  const [saved, setSaved] = useState<string | null>(null);
  const latest = useRef(0);
  const { runs, included: titleAbstractIncludes } = useScreeningChoices(project.projectPath);

  async function draw(next: MapSettings) {
    const request = ++latest.current;
    setDrawing(true);
    setError('');
    try {
      const answer = await call<ScienceMap>('science_map', requestOf(project, next));
      if (request !== latest.current) return;
      setMap(answer);
      setDrawn(next);
    } catch (reason) {
      if (request === latest.current) setError(failureSentence(reason, MAP_FAILED));
    } finally {
      if (request === latest.current) setDrawing(false);
    }
  }

  useEffect(() => {
    draw(DEFAULT_MAP_SETTINGS);
  }, [project.projectPath]);

  async function saveFile(format: FileFormat) {
    if (!drawn) return;
    setFailure('');
    setSaved(null);
    const chosen = FILE_FORMATS.find((entry) => entry.format === format)!;
    const path = await saveDialog({
      defaultPath: `${project.projectName}-${drawn.kind}-${chosen.suffix}`,
      filters: [{ name: chosen.filter, extensions: [chosen.extension] }],
    });
    if (!path) return;
    try {
      await call('export_science_map', { ...requestOf(project, drawn), format, destinationPath: path });
      setSaved(path);
    } catch (reason) {
      setFailure(failureSentence(reason, SAVE_FAILED));
    }
  }

  return (
    <>
      <MapControls
        settings={settings}
        runs={runs}
        titleAbstractIncludes={titleAbstractIncludes}
        drawing={drawing}
        onChange={setSettings}
        onDraw={() => draw(settings)}
      />
      {error !== '' && (
        <p class="maps-error" role="alert">
          {error}
        </p>
      )}
      {map && drawn && (
        <MapCard
          project={project}
          map={map}
          settings={drawn}
          onSaveFile={saveFile}
          onFailure={setFailure}
          failure={failure}
          saved={saved}
          onSaved={setSaved}
        />
      )}
      {!map && drawing && (
        <p class="maps-loading" role="status">
          Drawing the map…
        </p>
      )}
    </>
  );
}

interface ControlsProps {
  settings: MapSettings;
  /** the project's screening runs, whose included papers a map can be drawn from */
  runs: SavedRule[];
  /** papers included at title and abstract screening, which a map can be drawn from */
  titleAbstractIncludes: number;
  drawing: boolean;
  onChange: (settings: MapSettings) => void;
  onDraw: () => void;
}

// The "Papers" choice: every paper, those a screening run included, or those included at title and abstract.
const TITLE_ABSTRACT = 'title-abstract';

function MapControls({ settings, runs, titleAbstractIncludes, drawing, onChange, onDraw }: ControlsProps) {
  const set = (change: Partial<MapSettings>) => onChange({ ...settings, ...change });
  const count = (text: string) => (text.trim() === '' ? null : Math.max(0, Math.floor(Number(text))));
  async function chooseThesaurus() {
    const chosen = await openDialog({
      multiple: false,
      directory: false,
      title: 'Choose a thesaurus file',
      filters: [
        { name: 'Thesaurus (tab-separated)', extensions: ['txt', 'tsv'] },
        { name: 'All files', extensions: ['*'] },
      ],
    });
    if (chosen) set({ thesaurusPath: chosen[0] });
  }
  return (
    <form
      class="card maps-controls"
      aria-label="Map settings"
      onSubmit={(event) => {
        event.preventDefault();
        onDraw();
      }}
    >
      <label>
        Network
        <select value={settings.kind} onChange={(e) => set({ kind: e.currentTarget.value as MapKind })}>
          {KINDS.map((entry) => (
            <option key={entry.kind} value={entry.kind}>
              {entry.label}
            </option>
          ))}
        </select>
      </label>
      {(runs.length > 0 || titleAbstractIncludes > 0) && (
        <label>
          Papers
          <select
            value={settings.titleAbstractIncluded ? TITLE_ABSTRACT : (settings.screeningRuleId ?? '')}
            onChange={(e) => {
              const value = e.currentTarget.value;
              set({
                screeningRuleId: value === '' || value === TITLE_ABSTRACT ? null : value,
                titleAbstractIncluded: value === TITLE_ABSTRACT,
              });
            }}
          >
            <option value="">All papers</option>
            {titleAbstractIncludes > 0 && (
              <option value={TITLE_ABSTRACT}>{`Included at title and abstract (${formatCount(titleAbstractIncludes)})`}</option>
            )}
            {runs.map((run) => (
              <option key={run.ruleId} value={run.ruleId}>
                {`Included by ${run.label} · ${formatDateTime(run.createdAt)}`}
              </option>
            ))}
          </select>
        </label>
      )}
      {settings.kind === 'keywords' && (
        <label>
          Keywords
          <select value={settings.fields} onChange={(e) => set({ fields: e.currentTarget.value as MapSettings['fields'] })}>
            <option value="both">Author and index</option>
            <option value="author">Author keywords</option>
            <option value="index">Index keywords</option>
          </select>
        </label>
      )}
      <label>
        {settings.kind === 'coupling' ? 'Min. citations' : 'Min. occurrences'}
        <input
          type="number"
          min={0}
          placeholder="default"
          value={settings.minOccurrences ?? ''}
          onChange={(e) => set({ minOccurrences: count(e.currentTarget.value) })}
        />
      </label>
      <label>
        Show at most
        <input
          type="number"
          min={1}
          placeholder="1000"
          value={settings.topCount ?? ''}
          onChange={(e) => set({ topCount: count(e.currentTarget.value) })}
        />
      </label>
      <label>
        Counting
        <select value={settings.counting} onChange={(e) => set({ counting: e.currentTarget.value as MapSettings['counting'] })}>
          <option value="full">Full</option>
          <option value="fractional">Fractional</option>
        </select>
      </label>
      <label>
        Resolution
        <input
          type="number"
          min={0.05}
          step={0.05}
          value={settings.resolution}
          onChange={(e) => set({ resolution: Number(e.currentTarget.value) || 1 })}
        />
      </label>
      <div class="maps-thesaurus">
        <span>Thesaurus</span>
        <div>
          <button type="button" class="button secondary small" onClick={chooseThesaurus}>
            {settings.thesaurusPath ? 'Change…' : 'Choose…'}
          </button>
          {settings.thesaurusPath && (
            <>
              <span class="maps-thesaurus-name" title={settings.thesaurusPath}>
                {settings.thesaurusPath.split(/[\\/]/).pop()}
              </span>
              <button type="button" class="text-button" onClick={() => set({ thesaurusPath: null })}>
                Clear
              </button>
            </>
          )}
        </div>
      </div>
      <button type="submit" class="button primary" disabled={drawing}>
        {drawing ? 'Drawing…' : 'Draw map'}
      </button>
    </form>
  );
}

interface MapCardProps {
  project: ProjectCommitSummary;
  map: ScienceMap;
  settings: MapSettings;
  failure: string;
  /** the path of the file last saved from this map */
  saved: string | null;
  onSaveFile: (format: FileFormat) => void;
  onFailure: (sentence: string) => void;
  onSaved: (path: string | null) => void;
}

function MapCard({ project, map, settings, failure, saved, onSaveFile, onFailure, onSaved }: MapCardProps) {
  const holder = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(900);
  const [view, setView] = useState<MapView>(() => fittedView(map, 900, DRAWING_HEIGHT));
  const [overlay, setOverlay] = useState<Overlay>('clusters');
  const [pinned, setPinned] = useState<number | null>(null);
  const [hovered, setHovered] = useState<number | null>(null);
  const [query, setQuery] = useState('');
  const drag = useRef<{ x: number; y: number; dx: number; dy: number; view: MapView; moved: boolean } | null>(null);
  const frame = useRef(0);
  const pendingView = useRef<MapView | null>(null);
  const { item, items } = KINDS.find((entry) => entry.kind === settings.kind)!;

  useEffect(() => {
    const element = holder.current;
    if (!element) return;
    const observer = new ResizeObserver(() => {
      const next = Math.max(320, Math.floor(element.clientWidth));
      setWidth(next);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // A new map or a new width shows the whole map again.
  useEffect(() => {
    setView(fittedView(map, width, DRAWING_HEIGHT));
    setPinned(null);
    setHovered(null);
  }, [map, width]);

  // Pan and zoom settle at most once a frame.
  function showView(next: MapView) {
    pendingView.current = next;
    if (frame.current) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = 0;
      if (pendingView.current) setView(pendingView.current);
    });
  }
  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  useEffect(() => {
    const element = holder.current;
    if (!element) return;
    const zoom = (event: WheelEvent) => {
      event.preventDefault();
      const bounds = element.getBoundingClientRect();
      const factor = event.deltaY < 0 ? ZOOM_STEP : 1 / ZOOM_STEP;
      const base = pendingView.current ?? view;
      showView(zoomedView(base, factor, event.clientX - bounds.left, event.clientY - bounds.top, width, DRAWING_HEIGHT));
    };
    element.addEventListener('wheel', zoom, { passive: false });
    return () => element.removeEventListener('wheel', zoom);
  }, [view, width]);

  const active = hovered ?? pinned;
  // The drawing is drawn again only when the view changes; focus is drawn over it.
  const markup = useMemo(() => mapMarkup(map, { width, height: DRAWING_HEIGHT, view, overlay }), [map, width, view, overlay]);
  const focusLayer = useMemo(
    () => (active === null ? '' : focusMarkup(map, { width, height: DRAWING_HEIGHT, view, overlay, focus: active })),
    [map, width, view, overlay, active],
  );

  const nodeAt = (target: EventTarget | null): number | null => {
    const found = (target as Element | null)?.closest?.('[data-node]');
    return found ? Number(found.getAttribute('data-node')) : null;
  };

  function onPointerDown(event: PointerEvent) {
    drag.current = { x: event.clientX, y: event.clientY, dx: 0, dy: 0, view, moved: false };
    (event.currentTarget as HTMLElement).setPointerCapture(event.pointerId);
  }
  function onPointerMove(event: PointerEvent) {
    const started = drag.current;
    if (started) {
      const dx = event.clientX - started.x;
      const dy = event.clientY - started.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) started.moved = true;
      if (started.moved) {
        // While dragging, the drawn layers only move; the map is drawn again when the drag ends.
        started.dx = dx;
        started.dy = dy;
        for (const layer of holder.current?.querySelectorAll<HTMLElement>('.maps-layer') ?? []) {
          layer.style.transform = `translate(${dx}px, ${dy}px)`;
        }
        return;
      }
    }
    const over = nodeAt(event.target);
    if (over !== hovered) setHovered(over);
  }
  function onPointerUp(event: PointerEvent) {
    const started = drag.current;
    drag.current = null;
    if (started?.moved) {
      for (const layer of holder.current?.querySelectorAll<HTMLElement>('.maps-layer') ?? []) layer.style.transform = '';
      setView({ ...started.view, shiftX: started.view.shiftX + started.dx, shiftY: started.view.shiftY + started.dy });
    } else if (started) {
      const clicked = nodeAt(document.elementFromPoint(event.clientX, event.clientY));
      setPinned(clicked === pinned ? null : clicked);
    }
  }

  function focusLabel(label: string) {
    setQuery(label);
    const found = map.nodes.find((node) => node.label.toLowerCase() === label.trim().toLowerCase());
    if (found) setPinned(found.id);
  }

  function fullMarkup(): string {
    return mapMarkup(map, { width, height: DRAWING_HEIGHT, view: fittedView(map, width, DRAWING_HEIGHT), overlay });
  }

  async function saveImage(kind: 'png' | 'svg') {
    onFailure('');
    onSaved(null);
    const path = await saveDialog({
      defaultPath: `${project.projectName}-${settings.kind}-map.${kind}`,
      filters: [{ name: kind === 'png' ? 'PNG image' : 'SVG image', extensions: [kind] }],
    });
    if (!path) return;
    try {
      const markup = fullMarkup();
      if (kind === 'svg') {
        await call('write_binary_file', { path, bytes: Array.from(new TextEncoder().encode(markup)) });
      } else {
        const svg = new DOMParser().parseFromString(markup, 'image/svg+xml').documentElement as unknown as SVGSVGElement;
        await call('write_binary_file', { path, bytes: dataAddressBytes(await figurePngAddress(svg)) });
      }
      onSaved(path);
    } catch (reason) {
      onFailure(failureSentence(reason, SAVE_FAILED));
    }
  }

  const details = active === null ? null : nodeDetails(map, active);

  return (
    <>
      <section class="card maps-card" aria-label="Map">
        <header class="maps-card-head">
          <p class="maps-caption">
            {formatCount(map.nodes.length)} of {formatCount(map.candidates)} {items}
            {map.minOccurrences > 0 && (settings.kind === 'coupling' ? ' cited ' : ' occurring ') + atLeast(map.minOccurrences)}
            {' · '}
            {formatCount(map.links.length)} links · {formatCount(map.clusters.length)} clusters · {formatCount(map.documents)} documents
          </p>
          <div class="maps-tools">
            <label>
              Colour
              <select value={overlay} onChange={(e) => setOverlay(e.currentTarget.value as Overlay)}>
                <option value="clusters">By cluster</option>
                <option value="years">By average year</option>
              </select>
            </label>
            <label>
              Find
              <input
                type="search"
                list="maps-labels"
                value={query}
                placeholder={`a ${item}`}
                onInput={(e) => focusLabel(e.currentTarget.value)}
              />
              <datalist id="maps-labels">
                {map.nodes.slice(0, 1000).map((node) => (
                  <option key={node.id} value={node.label} />
                ))}
              </datalist>
            </label>
            <div class="maps-zoom" role="group" aria-label="Zoom">
              <button type="button" class="button secondary small" aria-label="Zoom in" onClick={() => setView(zoomedView(view, ZOOM_STEP, width / 2, DRAWING_HEIGHT / 2, width, DRAWING_HEIGHT))}>
                +
              </button>
              <button type="button" class="button secondary small" aria-label="Zoom out" onClick={() => setView(zoomedView(view, 1 / ZOOM_STEP, width / 2, DRAWING_HEIGHT / 2, width, DRAWING_HEIGHT))}>
                −
              </button>
              <button type="button" class="button secondary small" onClick={() => setView(fittedView(map, width, DRAWING_HEIGHT))}>
                Fit
              </button>
            </div>
          </div>
        </header>
        <div class="maps-body">
          <div
            class="maps-drawing"
            ref={holder}
            style={{ height: `${DRAWING_HEIGHT}px` }}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerLeave={() => setHovered(null)}
          >
            <div class="maps-layer" dangerouslySetInnerHTML={{ __html: markup }} />
            <div class="maps-layer maps-focus" dangerouslySetInnerHTML={{ __html: focusLayer }} />
          </div>
          <aside class="maps-details" aria-label="Item details" aria-live="polite">
            {details ? (
              <>
                <h3>{details.label}</h3>
                <dl class="maps-facts">
                  <div>
                    <dt>Cluster</dt>
                    <dd>
                      <span class="maps-swatch" style={{ background: clusterColour(details.cluster) }} />
                      {details.cluster}
                    </dd>
                  </div>
                  <div>
                    <dt>{settings.kind === 'coupling' ? 'Citations' : 'Occurrences'}</dt>
                    <dd>{formatCount(details.occurrences)}</dd>
                  </div>
                  <div>
                    <dt>Links</dt>
                    <dd>{formatCount(details.links)}</dd>
                  </div>
                  <div>
                    <dt>Total link strength</dt>
                    <dd>{details.linkStrength}</dd>
                  </div>
                  <div>
                    <dt>Average year</dt>
                    <dd>{details.averageYear}</dd>
                  </div>
                </dl>
                {details.strongest.length > 0 && (
                  <>
                    <h4>Strongest links</h4>
                    <ol class="maps-neighbours">
                      {details.strongest.map((entry) => (
                        <li key={entry.label}>
                          <span>{entry.label}</span>
                          <span class="maps-number">{entry.strength}</span>
                        </li>
                      ))}
                    </ol>
                  </>
                )}
                {pinned !== null && (
                  <button type="button" class="text-button" onClick={() => setPinned(null)}>
                    Clear focus
                  </button>
                )}
              </>
            ) : (
              <p class="maps-hint">
                Point at an item to see its links, or click it to keep it in focus. Drag to move the map, scroll to zoom.
              </p>
            )}
          </aside>
        </div>
        <footer class="maps-actions">
          <button type="button" class="button secondary small" onClick={() => saveImage('png')}>
            Save PNG
          </button>
          <button type="button" class="button secondary small" onClick={() => saveImage('svg')}>
            Save SVG
          </button>
          {FILE_FORMATS.map((entry) => (
            <button key={entry.format} type="button" class="button secondary small" onClick={() => onSaveFile(entry.format)}>
              {entry.label}
            </button>
          ))}
        </footer>
        {failure !== '' && <ErrorBox sentence={failure} />}
        {saved && <SavedFileNote path={saved} />}
      </section>
      <ClusterTable map={map} items={items} onFocus={(id) => setPinned(id)} />
    </>
  );
}

function ClusterTable({ map, items, onFocus }: { map: ScienceMap; items: string; onFocus: (id: number) => void }) {
  const rows = useMemo(() => clusterRows(map), [map]);
  return (
    <section class="card maps-clusters" aria-label="Clusters">
      <h2>Clusters</h2>
      <table class="maps-table">
        <thead>
          <tr>
            <th>Cluster</th>
            <th class="number">{items[0].toUpperCase() + items.slice(1)}</th>
            <th class="number">Occurrences</th>
            <th class="number">Link strength</th>
            <th>Members, most frequent first</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.cluster}>
              <td>
                <span class="maps-swatch" style={{ background: clusterColour(row.cluster) }} />
                {row.cluster}
              </td>
              <td class="number">{formatCount(row.size)}</td>
              <td class="number">{formatCount(row.occurrences)}</td>
              <td class="number">{row.linkStrength}</td>
              <td class="maps-members">
                {row.members.map((member, i) => (
                  <span key={member.id}>
                    {i > 0 && ', '}
                    <button type="button" class="text-button maps-member" onClick={() => onFocus(member.id)}>
                      {member.label}
                    </button>
                  </span>
                ))}
                {row.more > 0 && <span class="maps-more"> and {formatCount(row.more)} more</span>}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
