// Lists that refetch as the user types keep only the answer of their newest
// request, and no answer at all once the sheet has been left.

import { useEffect, useRef } from 'preact/hooks';

/** Starts a request: the returned test says whether its answer may still be shown. */
export type StartRequest = () => () => boolean;

export function useLatestRequest(): StartRequest {
  const latest = useRef(0);
  useEffect(
    () => () => {
      latest.current = Number.NaN;
    },
    [],
  );
  return () => {
    latest.current += 1;
    const ticket = latest.current;
    return () => latest.current === ticket;
  };
}
