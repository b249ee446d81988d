import { useEffect, useRef, useState } from 'react';

// Moves the focus into a dialog when it opens (unless something inside already
// took it) and gives it back to where it was when the dialog closes.
export function useFocusInto<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  // Read while drawing: a field inside with autoFocus takes the focus before
  // any effect runs, and the opener would be lost.
  const [before] = useState(() => (typeof document === 'undefined' ? null : (document.activeElement as HTMLElement | null)));
  useEffect(() => {
    const box = ref.current;
    if (box && !box.contains(document.activeElement)) {
      const auto = box.querySelector<HTMLElement>('[data-autofocus]');
      (auto ?? box).focus({ preventScroll: true });
    }
    return () => {
      if (before && document.contains(before)) before.focus({ preventScroll: true });
    };
  }, [before]);
  return ref;
}
