import { useCallback, useEffect, useRef, useState } from 'react';
import { get } from './client';

// Keeps only the answer of the newest load: each load takes a ticket, and an
// answer is wanted only while its ticket is still the newest.
export class LatestOnly {
  private last = 0;

  next(): number {
    return ++this.last;
  }

  isCurrent(ticket: number): boolean {
    return ticket === this.last;
  }
}

export interface Resource<T> {
  data: T | undefined;
  error: Error | undefined;
  loading: boolean;
  reload: () => Promise<void>;
}

// Loads a GET answer. No path means nothing to load (screens skip admin-only
// data this way). The previous data stays on screen while a reload runs.
export function useResource<T>(path: string | null | undefined): Resource<T> {
  const [data, setData] = useState<T | undefined>(undefined);
  const [error, setError] = useState<Error | undefined>(undefined);
  const [loading, setLoading] = useState<boolean>(!!path);
  // The load in flight. Every newer load, and the screen going, cancels it:
  // a cancelled load's answer is dropped, and a big list left behind is not
  // read and parsed to hold up the screen the user went to.
  const inFlight = useRef<AbortController | null>(null);

  const reload = useCallback(async () => {
    inFlight.current?.abort();
    inFlight.current = null;
    if (!path) {
      setLoading(false);
      return;
    }
    setLoading(true);
    const load = new AbortController();
    inFlight.current = load;
    try {
      const answer = await get<T>(path, load.signal);
      if (load.signal.aborted) return;
      setData(answer);
      setError(undefined);
    } catch (e) {
      if (load.signal.aborted) return;
      setError(e instanceof Error ? e : new Error(String(e)));
    } finally {
      if (!load.signal.aborted) {
        inFlight.current = null;
        setLoading(false);
      }
    }
  }, [path]);

  // The screen has gone, or asks for something else now.
  useEffect(() => {
    void reload();
    return () => inFlight.current?.abort();
  }, [reload]);

  return { data, error, loading, reload };
}
