import { describe, expect, it } from 'vitest';
import { cornerFor, type Box } from './toastCorner';

const box = (left: number, top: number, width: number, height: number): Box => ({ left, top, right: left + width, bottom: top + height });
const SMALL = { width: 1024, height: 600 };
const LAPTOP = { width: 1366, height: 768 };

describe('the corner notices take while dialogs are open', () => {
  it.each([
    // a drawer on the right leaves the left of the window free: notices beside it
    ['a drawer at 1024', SMALL, [box(464, 0, 560, 600)], { width: 432, room: 568 }],
    ['a drawer at 1366', LAPTOP, [box(806, 0, 560, 768)], { width: 440, room: 736 }],
    // a normal dialog in the middle: beside it, as wide as the room left of it
    ['a normal dialog at 1024', SMALL, [box(272, 100, 480, 400)], { width: 240, room: 568 }],
    ['a normal dialog at 1366', LAPTOP, [box(443, 100, 480, 400)], { width: 411, room: 736 }],
    // a wide dialog leaves too little room beside it: under it
    ['a short wide dialog at 1024', SMALL, [box(132, 150, 760, 250)], { width: 440, room: 176 }],
    // a drawer with a dialog over it: beside both
    ['a drawer and a dialog over it', LAPTOP, [box(806, 0, 560, 768), box(443, 200, 480, 300)], { width: 411, room: 736 }],
  ])('%s', (_, view, boxes, want) => {
    expect(cornerFor(view, boxes)).toEqual(want);
  });

  it.each([
    ['a tall wide dialog', SMALL, [box(132, 14, 760, 572)]],
    ['the payment dialog at 1366', LAPTOP, [box(163, 14, 1040, 740)]],
    ['a window too narrow for a notice', { width: 240, height: 600 }, []],
  ])('none beside or under %s', (_, view, boxes) => {
    expect(cornerFor(view, boxes)).toBeNull();
  });
});
