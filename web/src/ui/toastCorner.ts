// While dialogs or drawers are open, notices go to the bottom left corner of
// the window, where they cover none of them: beside them when there is room
// to their left, else under them when they leave room below.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Corner {
  // Width of the notices, and the most height they may take.
  width: number;
  room: number;
}

export const CORNER_MARGIN = 16;
const MIN_WIDTH = 220;
const MAX_WIDTH = 440;

export function cornerFor(view: { width: number; height: number }, boxes: Box[]): Corner | null {
  const full = Math.min(MAX_WIDTH, view.width - 2 * CORNER_MARGIN);
  if (full < MIN_WIDTH) return null;
  const leftmost = Math.min(view.width, ...boxes.map((b) => b.left));
  const beside = Math.min(full, leftmost - 2 * CORNER_MARGIN);
  if (beside >= MIN_WIDTH) return { width: beside, room: view.height - 2 * CORNER_MARGIN };
  const lowest = Math.max(0, ...boxes.filter((b) => b.left < CORNER_MARGIN + full).map((b) => b.bottom));
  const room = view.height - CORNER_MARGIN - lowest - CORNER_MARGIN / 2;
  return room > 0 ? { width: full, room } : null;
}

export function openDialogs(): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>('.backdrop > [role="dialog"]')];
}

// Where a dialog or drawer rests, without the movement of its opening
// animation (its backdrop covers the whole window).
export function restingBox(el: HTMLElement): Box {
  return { left: el.offsetLeft, top: el.offsetTop, right: el.offsetLeft + el.offsetWidth, bottom: el.offsetTop + el.offsetHeight };
}
