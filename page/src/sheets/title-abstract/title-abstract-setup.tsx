// The Screening sheet's setup panel: which papers the stage reads, the
// exclusion reasons (keys 1-9 pick the first nine) and the terms marked in
// titles and abstracts. Every change is saved at once.

import { useEffect, useState } from 'preact/hooks';
import { call, failureSentence } from '../../client';
import { formatCount } from '../../format';
import { ErrorBox } from '../../shell/card-parts';
import type { SavedRule } from '../../types';
import type { ExclusionReason, HighlightTerms, ScreeningProgress } from './title-abstract-types';

interface SetupPanelProps {
  projectPath: string;
  progress: ScreeningProgress | null;
  reasons: ExclusionReason[];
  terms: HighlightTerms;
  onReasons: (reasons: ExclusionReason[]) => void;
  onTerms: (terms: HighlightTerms) => void;
  /** after the scope changed: the stage's papers are others now */
  onScope: () => void;
  onClose: () => void;
}

/** The terms of a typed list: separated by commas, semicolons or line breaks, trimmed, blanks left out. */
function termsOf(text: string): string[] {
  return text
    .split(/[,;\n]/)
    .map((term) => term.trim())
    .filter((term) => term !== '');
}

export function SetupPanel({ projectPath, progress, reasons, terms, onReasons, onTerms, onScope, onClose }: SetupPanelProps) {
  const [failure, setFailure] = useState('');

  async function save<T>(command: string, args: Record<string, unknown>, done: (answer: T) => void, fallback: string) {
    try {
      done(await call<T>(command, { projectPath, ...args }));
      setFailure('');
    } catch (reason) {
      setFailure(failureSentence(reason, fallback));
    }
  }

  return (
    <section class="card tiab-setup" aria-label="Screening setup">
      <div class="tiab-setup-head">
        <h2>Setup</h2>
        <button type="button" class="button secondary small" onClick={onClose}>
          Done
        </button>
      </div>
      {failure && <ErrorBox sentence={failure} />}
      <ScopeChoice
        projectPath={projectPath}
        progress={progress}
        onChoose={(ruleId) => save('set_screening_scope', { ruleId }, onScope, 'The screening scope could not be saved.')}
      />
      <ReasonList
        reasons={reasons}
        onAdd={(label) => save('add_exclusion_reason', { label }, onReasons, 'The exclusion reason could not be saved.')}
        onRename={(reasonId, label) =>
          save('rename_exclusion_reason', { reasonId, label }, onReasons, 'The exclusion reason could not be renamed.')
        }
        onMove={(reasonId, position) =>
          save('move_exclusion_reason', { reasonId, position }, onReasons, 'The exclusion reasons could not be reordered.')
        }
      />
      <TermsEditor
        terms={terms}
        onSave={(next) =>
          save('set_highlight_terms', { includeTerms: next.includeTerms, excludeTerms: next.excludeTerms }, onTerms, 'The highlight terms could not be saved.')
        }
      />
    </section>
  );
}

function ScopeChoice({ projectPath, progress, onChoose }: { projectPath: string; progress: ScreeningProgress | null; onChoose: (ruleId: string | null) => void }) {
  const [runs, setRuns] = useState<SavedRule[]>([]);
  useEffect(() => {
    call<SavedRule[]>('list_screening_rules', { projectPath }).then(setRuns, () => setRuns([]));
  }, [projectPath]);
  return (
    <label class="tiab-setup-field">
      <span>Papers to screen</span>
      <select value={progress?.scopeRuleId ?? ''} onChange={(event) => onChoose(event.currentTarget.value || null)}>
        <option value="">Every paper of the dataset</option>
        {runs.map((run) => (
          <option key={run.ruleId} value={run.ruleId}>
            {`Included by “${run.label}” (${formatCount(run.included)})`}
          </option>
        ))}
      </select>
      <small>Decisions already made are kept when this changes.</small>
    </label>
  );
}

interface ReasonListProps {
  reasons: ExclusionReason[];
  onAdd: (label: string) => void;
  onRename: (reasonId: number, label: string) => void;
  onMove: (reasonId: number, position: number) => void;
}

function ReasonList({ reasons, onAdd, onRename, onMove }: ReasonListProps) {
  const [added, setAdded] = useState('');
  return (
    <div class="tiab-setup-field">
      <span>Exclusion reasons</span>
      <ol class="tiab-reason-list">
        {reasons.map((reason, at) => (
          <li key={`${reason.reasonId}-${reason.label}`}>
            <kbd>{at < 9 ? at + 1 : ''}</kbd>
            <input
              type="text"
              aria-label={`Name of reason ${at + 1}`}
              defaultValue={reason.label}
              onChange={(event) => {
                const label = event.currentTarget.value.trim();
                if (label !== reason.label) onRename(reason.reasonId, label);
              }}
            />
            <button type="button" class="button secondary small" aria-label={`Move “${reason.label}” up`} disabled={at === 0} onClick={() => onMove(reason.reasonId, at)}>
              ↑
            </button>
          </li>
        ))}
      </ol>
      <form
        class="tiab-reason-add"
        onSubmit={(event) => {
          event.preventDefault();
          if (added.trim() === '') return;
          onAdd(added);
          setAdded('');
        }}
      >
        <input type="text" placeholder="New reason" aria-label="New exclusion reason" value={added} onInput={(event) => setAdded(event.currentTarget.value)} />
        <button type="submit" class="button secondary small">
          Add
        </button>
      </form>
    </div>
  );
}

function TermsEditor({ terms, onSave }: { terms: HighlightTerms; onSave: (terms: HighlightTerms) => void }) {
  const [include, setInclude] = useState(terms.includeTerms.join(', '));
  const [exclude, setExclude] = useState(terms.excludeTerms.join(', '));
  const save = () => onSave({ includeTerms: termsOf(include), excludeTerms: termsOf(exclude) });
  return (
    <div class="tiab-setup-field">
      <span>Highlighted terms</span>
      <label class="tiab-terms include">
        <small>Marked green (suggest include), separated by commas</small>
        <textarea rows={2} value={include} onInput={(event) => setInclude(event.currentTarget.value)} onBlur={save} />
      </label>
      <label class="tiab-terms exclude">
        <small>Marked red (suggest exclude)</small>
        <textarea rows={2} value={exclude} onInput={(event) => setExclude(event.currentTarget.value)} onBlur={save} />
      </label>
    </div>
  );
}
