// A preview server for looking at the built page without the core: it serves
// dist/ under the program's content security policy and answers calls from
// fixtures. It is never part of the build.
//
//   node mock/serve.mjs [port]     then open http://127.0.0.1:PORT/?token=preview
//
// Paths that contain "edited" fail automatic recognition (the columns step);
// project paths that contain "broken" fail to open.

import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as fixtures from './fixtures.mjs';

const DIST = fileURLToPath(new URL('../dist/', import.meta.url));
const TOKEN = 'preview';
const POLICY =
  "default-src 'self'; img-src 'self' asset: data:; style-src 'self' 'unsafe-inline'; connect-src 'self' ipc:";
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

let recent = structuredClone(fixtures.recentProjects);
let duplicates = structuredClone(fixtures.duplicates);
let runs = [];
let report = '';
let level = 1;

function listOf(rows, args) {
  const needle = args.query.trim().toLowerCase();
  const found = rows.filter((row) => needle === '' || `${row.title} ${row.authors} ${row.journal}`.toLowerCase().includes(needle));
  return { total: found.length, rows: found.slice(args.offset, args.offset + Math.min(args.limit, 500)) };
}

function answer(command, args) {
  switch (command) {
    case 'list_recent_projects':
      return recent;
    case 'register_recent_project': {
      const entry = recent.find((project) => project.projectPath === args.projectPath) ?? {
        projectId: crypto.randomUUID(),
        projectName: args.projectPath.split('/').pop().replace(/\.vantrel$/, ''),
        projectPath: args.projectPath,
        available: true,
      };
      recent = [{ ...entry, lastOpenedAt: new Date().toISOString() }, ...recent.filter((p) => p !== entry)];
      return recent;
    }
    case 'forget_recent_project':
      recent = recent.filter((project) => project.projectPath !== args.projectPath);
      return recent;
    case 'open_project':
      if (!args.projectPath.endsWith('.vantrel')) throw 'Choose a Vantrel project folder ending in .vantrel.';
      if (args.projectPath.includes('broken')) throw 'This project is incomplete or some required files are missing.';
      return fixtures.openedProject(args.projectPath);
    case 'inspect_import_many':
      if (!args.mapping && args.paths.some((path) => path.includes('edited'))) {
        throw 'my-edited-sheet.xlsx: the columns could not be recognised.';
      }
      return args.paths.length > 1 ? fixtures.mergedPreview : fixtures.singlePreview;
    case 'inspect_headers':
      return fixtures.editedHeaders;
    case 'commit_import_many':
      if (!args.projectPath.endsWith('.vantrel')) throw 'Vantrel projects must use the .vantrel extension.';
      return fixtures.commitSummary(args.projectPath, args.projectPath.split('/').pop().replace(/\.vantrel$/, ''));
    case 'get_title_matching':
      return level;
    case 'set_title_matching':
      level = args.level;
      return level;
    case 'list_papers':
      return listOf(fixtures.papers, args);
    case 'list_import_duplicates':
      return duplicates;
    case 'restore_duplicate':
      duplicates = duplicates.filter((row) => row.fileName !== args.fileName || row.sourceRow !== args.sourceRow);
      return duplicates.length;
    case 'apply_quality_screening': {
      const run = {
        ruleId: crypto.randomUUID(),
        label: args.label,
        ruleJson: JSON.stringify(args.rule),
        dataManifest: 'ABDC bundled editions 2010-2025',
        createdAt: new Date().toISOString(),
        included: 676,
        excluded: 338,
      };
      runs = [run, ...runs];
      return {
        ruleId: run.ruleId,
        label: run.label,
        included: run.included,
        excluded: run.excluded,
        excludedMissingJournal: 5,
        createdAt: run.createdAt,
        exclusionReasons: [
          ['No enabled ranking list met its threshold for this journal', 301],
          ['Published 2009, before 2010', 32],
          ['The paper has no journal title, so quality lists cannot be checked', 5],
        ],
      };
    }
    case 'list_screening_rules':
      return runs;
    case 'list_imports':
      return fixtures.imports;
    case 'list_screening_decisions': {
      const rows = fixtures.papers.map(fixtures.decisionRow).filter((row) => args.decision === 'all' || row.decision === args.decision);
      return listOf(rows, args);
    }
    case 'export_screening_csv':
      return 338;
    case 'load_prisma_report':
      return report;
    case 'save_prisma_report':
      report = args.reportJson;
      return null;
    case 'project_summary':
      return fixtures.projectSummary;
    case 'export_dataset_csv':
      return { destinationPath: args.destinationPath, recordCount: 1014 };
    case 'write_text_file':
    case 'write_binary_file':
      return null;
    case 'dialog_open':
    case 'dialog_save':
      return { prompt: true };
    case 'get_progress':
      return null;
    default:
      throw `The preview server does not know ${command}.`;
  }
}

async function handleCall(request, response, url) {
  if (url.searchParams.get('token') !== TOKEN) return send(response, 403, 'text/plain', 'Wrong token');
  let body = '';
  for await (const chunk of request) body += chunk;
  const { command, args } = JSON.parse(body);
  console.log(`call ${command} ${JSON.stringify(args)}`);
  let reply;
  try {
    reply = { ok: answer(command, args) ?? null };
  } catch (sentence) {
    reply = { error: String(sentence) };
  }
  send(response, 200, 'application/json', JSON.stringify(reply));
}

async function handleFile(response, url) {
  const name = url.pathname === '/' ? 'index.html' : normalize(url.pathname).replace(/^\/+/, '');
  try {
    const contents = await readFile(join(DIST, name));
    send(response, 200, TYPES[extname(name)] ?? 'application/octet-stream', contents);
  } catch {
    send(response, 404, 'text/plain', 'Not found');
  }
}

function send(response, status, type, body) {
  response.writeHead(status, { 'Content-Type': type, 'Content-Security-Policy': POLICY, 'Cache-Control': 'no-store' });
  response.end(body);
}

export function startPreviewServer(port = 0) {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'POST' && url.pathname === '/call') handleCall(request, response, url);
    else handleFile(response, url);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await startPreviewServer(Number(process.argv[2] ?? 5178));
  console.log(`Preview at http://127.0.0.1:${server.address().port}/?token=${TOKEN}`);
}
