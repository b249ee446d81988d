import { useEffect, useRef } from 'react';

// Screens holding typed work that is not saved yet (a settings form, a
// delivery being entered) say so here; leaving them asks first.

const holders = new Set<{ current: boolean }>();

export const LEAVE_QUESTION = {
  title: 'Discard your changes?',
  body: 'You have unsaved changes on this page. They are lost if you leave it.',
  yesLabel: 'Discard changes',
  noLabel: 'Stay here',
  danger: true,
};

export function useLeaveGuard(unsaved: boolean): void {
  const ref = useRef(unsaved);
  ref.current = unsaved;
  useEffect(() => {
    holders.add(ref);
    return () => {
      holders.delete(ref);
    };
  }, []);
}

export function hasUnsavedWork(): boolean {
  for (const h of holders) if (h.current) return true;
  return false;
}
