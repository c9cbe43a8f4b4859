// What a sheet can narrow the papers to: the project's quality-screening runs,
// and the papers title and abstract screening has decided and included.

import { useEffect, useState } from 'preact/hooks';
import { call } from '../../client';
import type { SavedRule } from '../../types';
import type { ScreeningProgress } from '../title-abstract/title-abstract-types';

export interface ScreeningChoices {
  runs: SavedRule[];
  /** papers with a title and abstract decision */
  screened: number;
  /** papers included at title and abstract screening */
  included: number;
}

const NONE: ScreeningChoices = { runs: [], screened: 0, included: 0 };

/** The choices of the project at `projectPath`; none while they load, when unreadable, or without a project. */
export function useScreeningChoices(projectPath: string | null): ScreeningChoices {
  const [choices, setChoices] = useState<ScreeningChoices>(NONE);
  useEffect(() => {
    if (!projectPath) return;
    let current = true;
    const keep = (change: Partial<ScreeningChoices>) => current && setChoices((before) => ({ ...before, ...change }));
    call<SavedRule[]>('list_screening_rules', { projectPath }).then(
      (runs) => keep({ runs }),
      () => keep({ runs: [] }),
    );
    call<Pick<ScreeningProgress, 'screened' | 'included'>>('screening_progress', { projectPath }).then(
      ({ screened, included }) => keep({ screened, included }),
      () => keep({ screened: 0, included: 0 }),
    );
    return () => {
      current = false;
    };
  }, [projectPath]);
  return choices;
}
