import { useEffect, useRef, useSyncExternalStore } from 'react';

// Open dialogs, drawers and pop-ups, newest last. Escape goes to the top one
// only: the key is caught on the way down, before any other handler sees it.

type LayerKind = 'dialog' | 'popup';

interface Layer {
  id: number;
  kind: LayerKind;
  escape: () => boolean;
}

let layers: Layer[] = [];
let nextId = 1;
const listeners = new Set<() => void>();

function changed() {
  for (const l of listeners) l();
}

function onKeyDown(e: KeyboardEvent) {
  if (e.key !== 'Escape' || layers.length === 0) return;
  const top = layers[layers.length - 1];
  if (top.escape()) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
}

if (typeof window !== 'undefined') window.addEventListener('keydown', onKeyDown, true);

function dialogCount(): number {
  return layers.filter((l) => l.kind === 'dialog').length;
}

export function useDialogOpen(): boolean {
  return (
    useSyncExternalStore(
      (fn) => {
        listeners.add(fn);
        return () => listeners.delete(fn);
      },
      dialogCount,
    ) > 0
  );
}

// Registers a layer while the calling component is shown (and active).
// onEscape undefined: Escape is swallowed by a dialog (nothing below closes)
// but does nothing.
export function useLayer(kind: LayerKind, onEscape: (() => void) | undefined, active = true): void {
  const ref = useRef(onEscape);
  ref.current = onEscape;
  useEffect(() => {
    if (!active) return;
    const layer: Layer = {
      id: nextId++,
      kind,
      escape: () => {
        if (ref.current) {
          ref.current();
          return true;
        }
        return kind === 'dialog';
      },
    };
    layers = [...layers, layer];
    changed();
    return () => {
      layers = layers.filter((l) => l.id !== layer.id);
      changed();
    };
  }, [kind, active]);
}
