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
  const seq = useRef(new LatestOnly());
  // The load in flight, cancelled once its answer is no longer wanted: a big
  // list left behind would still be sent, read and parsed, and hold up the
  // screen the user went to.
  const inFlight = useRef<AbortController | null>(null);

  const reload = useCallback(async () => {
    const ticket = seq.current.next();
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
      if (!seq.current.isCurrent(ticket)) return;
      setData(answer);
      setError(undefined);
    } catch (e) {
      if (!seq.current.isCurrent(ticket)) return;
      setError(e instanceof Error ? e : new Error(String(e)));
    } finally {
      if (inFlight.current === load) inFlight.current = null;
      if (seq.current.isCurrent(ticket)) setLoading(false);
    }
  }, [path]);

  useEffect(() => {
    void reload();
    return () => {
      // The screen has gone, or asks for something else now.
      seq.current.next();
      inFlight.current?.abort();
      inFlight.current = null;
    };
  }, [reload]);

  return { data, error, loading, reload };
}
