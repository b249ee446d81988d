// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { byText, click, mount, mouseDown, press, typeInto, type Mounted } from '../test/dom';
import { askConfirm, ConfirmHost } from './ConfirmDialog';
import { Modal } from './Modal';
import { MoneyInput } from './MoneyInput';
import { QuantityInput } from './QuantityInput';
import { Toasts } from './Toasts';
import { clearToasts, toast } from './toast';
import { SPOT_FRAME, SPOT_SCREEN, ToastSpot } from './toastSpot';

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
  await act(async () => clearToasts());
});

describe('Modal', () => {
  it('closes only the top dialog on Escape', async () => {
    const lower = vi.fn();
    const upper = vi.fn();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    m = await mount(
      <>
        <Modal title="Lower" onClose={lower} />
        <Modal title="Upper" onClose={upper} />
      </>,
    );
    await press('Escape');
    expect(upper).toHaveBeenCalledTimes(1);
    expect(lower).not.toHaveBeenCalled();
    expect(other).not.toHaveBeenCalled();
    window.removeEventListener('keydown', other);
  });

  it('keeps Escape from reaching a lower dialog when the top one may not close by it', async () => {
    const lower = vi.fn();
    const upper = vi.fn();
    m = await mount(
      <>
        <Modal title="Lower" onClose={lower} />
        <Modal title="Upper" onClose={upper} escapeCloses={false} />
      </>,
    );
    await press('Escape');
    expect(upper).not.toHaveBeenCalled();
    expect(lower).not.toHaveBeenCalled();
  });

  it('closes on a press on the backdrop itself, not inside', async () => {
    const close = vi.fn();
    m = await mount(<Modal title="T" onClose={close}>body</Modal>);
    await mouseDown(document.querySelector('.modal-body')!);
    expect(close).not.toHaveBeenCalled();
    await mouseDown(document.querySelector('.backdrop')!);
    expect(close).toHaveBeenCalledTimes(1);
    expect(document.querySelector('[aria-label="Close"]')).not.toBeNull();
  });

  it('cannot be closed without a close action', async () => {
    m = await mount(<Modal title="Saving">wait</Modal>);
    await press('Escape');
    await mouseDown(document.querySelector('.backdrop')!);
    expect(document.querySelector('.modal')).not.toBeNull();
    expect(document.querySelector('[aria-label="Close"]')).toBeNull();
  });
});

describe('focus around dialogs', () => {
  function Opener({ autoFocusInside }: { autoFocusInside: boolean }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Open
        </button>
        {open && (
          <Modal title="Asked" onClose={() => setOpen(false)}>
            {autoFocusInside ? <input aria-label="inside" autoFocus /> : <input aria-label="inside" data-autofocus />}
          </Modal>
        )}
      </>
    );
  }

  it.each([
    ['data-autofocus', false],
    ['autoFocus', true],
  ])('a field focused by %s gets the focus, and closing gives it back to the opener', async (_, autoFocusInside) => {
    m = await mount(<Opener autoFocusInside={autoFocusInside} />);
    const opener = byText('Open')!;
    opener.focus();
    await click(opener);
    expect(document.activeElement?.getAttribute('aria-label')).toBe('inside');
    await press('Escape');
    expect(document.querySelector('.modal')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

describe('ConfirmDialog', () => {
  it('focuses the yes button and answers no on Escape', async () => {
    m = await mount(<ConfirmHost />);
    let answer: boolean | undefined;
    let asked!: Promise<unknown>;
    await act(async () => {
      asked = askConfirm({ title: 'Cancel this sale?', yesLabel: 'Cancel sale', noLabel: 'Keep', danger: true }).then(
        (a) => (answer = a),
      );
    });
    expect(document.activeElement?.textContent).toBe('Cancel sale');
    expect(document.activeElement?.className).toContain('btn-danger-solid');
    await press('Escape');
    await asked;
    expect(answer).toBe(false);
    expect(document.querySelector('.modal')).toBeNull();
  });

  it('answers yes with its button, with OK and Cancel by default', async () => {
    m = await mount(<ConfirmHost />);
    let asked!: Promise<boolean>;
    await act(async () => {
      asked = askConfirm({ title: 'Sure?' });
    });
    expect(byText('Cancel')).toBeDefined();
    await click(byText('OK')!);
    expect(await asked).toBe(true);
  });
});

function MoneyHarness({ start, onReport }: { start?: number; onReport: (v: number | undefined) => void }) {
  const [v, setV] = useState<number | undefined>(start);
  return (
    <>
      <MoneyInput
        value={v}
        onChange={(x) => {
          setV(x);
          onReport(x);
        }}
      />
      <button type="button" onClick={() => setV(5000)}>
        set
      </button>
    </>
  );
}

describe('MoneyInput', () => {
  it('reports amounts as typed, marks text that does not parse, and takes new values from outside', async () => {
    const seen: (number | undefined)[] = [];
    m = await mount(<MoneyHarness start={1250} onReport={(x) => seen.push(x)} />);
    const input = document.querySelector('input')!;
    expect(input.value).toBe('12.50');
    expect(input.placeholder).toBe('0.00');
    expect(input.inputMode).toBe('decimal');
    await typeInto(input, 'GH¢ 1,234.5');
    expect(seen.at(-1)).toBe(123450);
    expect(input.value).toBe('GH¢ 1,234.5');
    expect(input.className).not.toContain('invalid');
    await typeInto(input, '1.234');
    expect(seen.at(-1)).toBeUndefined();
    expect(input.className).toContain('invalid');
    await typeInto(input, '');
    expect(input.className).not.toContain('invalid');
    await click(byText('set')!);
    expect(input.value).toBe('50.00');
  });
});

function QtyHarness({ onReport }: { onReport: (v: string) => void }) {
  const [v, setV] = useState('');
  const [size, setSize] = useState(24);
  const product = { unit: 'bottle', packs: [{ name: 'Crate', qty: size }] };
  return (
    <>
      <QuantityInput
        product={product}
        value={v}
        onChange={(x) => {
          setV(x);
          onReport(x);
        }}
      />
      <button type="button" onClick={() => setSize(12)}>
        resize
      </button>
    </>
  );
}

describe('QuantityInput', () => {
  it('adds packs and pieces, keeps digits only, and refills on a new pack size', async () => {
    const seen: string[] = [];
    m = await mount(<QtyHarness onReport={(x) => seen.push(x)} />);
    const [packs, pieces] = [...document.querySelectorAll('input')];
    expect(byText('crates +')).toBeDefined();
    expect(byText('bottles')).toBeDefined();
    await typeInto(packs, '1');
    await typeInto(pieces, '6x');
    expect(pieces.value).toBe('6');
    expect(seen.at(-1)).toBe('30');
    await typeInto(packs, '');
    await typeInto(pieces, '');
    expect(seen.at(-1)).toBe('');
    await typeInto(packs, '2');
    await typeInto(pieces, '1');
    await click(byText('resize')!);
    expect([packs.value, pieces.value]).toEqual(['4', '1']);
  });

  it('gives a product without packs one box', async () => {
    m = await mount(<QuantityInput product={{ unit: 'pc' }} value="" onChange={() => undefined} />);
    const inputs = document.querySelectorAll('input');
    expect(inputs).toHaveLength(1);
    expect(inputs[0].placeholder).toBe('0');
    expect(inputs[0].maxLength === -1 || inputs[0].maxLength === 6).toBe(true);
  });
});

describe('Toasts', () => {
  it('runs an action and removes its notice', async () => {
    const run = vi.fn();
    m = await mount(<Toasts />);
    await act(async () => {
      toast.warn('2 items are running low.', { action: { label: 'See them', run } });
    });
    expect(byText('2 items are running low.')).toBeDefined();
    expect(document.querySelector('.toasts')!.getAttribute('aria-live')).toBe('polite');
    await click(byText('See them')!);
    expect(run).toHaveBeenCalledTimes(1);
    expect(byText('2 items are running low.')).toBeUndefined();
  });

  it('sits in the place kept for it: the page lane, the screen, then beside an open dialog or inside it', async () => {
    const where = () => {
      const t = document.querySelector('.toast')!;
      return t.closest('.toasts-corner') ? 'corner of the window' : t.closest('.toast-spot')?.classList[1];
    };
    m = await mount(
      <>
        <Toasts />
        <ToastSpot level={SPOT_FRAME} className="lane" />
      </>,
    );
    await act(async () => {
      toast.ok('Saved.', { duration: 0 });
    });
    expect(where()).toBe('lane');
    await m.render(
      <>
        <Toasts />
        <ToastSpot level={SPOT_FRAME} className="lane" />
        <ToastSpot level={SPOT_SCREEN} className="corner" />
      </>,
    );
    expect(where()).toBe('corner');
    await m.render(
      <>
        <Toasts />
        <Modal title="Open" onClose={() => undefined} />
        <ToastSpot level={SPOT_FRAME} className="lane" />
        <ToastSpot level={SPOT_SCREEN} className="corner" />
      </>,
    );
    // jsdom lays nothing out: the dialog takes no room, the window's corner is free
    expect(where()).toBe('corner of the window');
    // a window too narrow for notices beside or under the dialog: inside it
    const wide = window.innerWidth;
    window.innerWidth = 200;
    window.dispatchEvent(new Event('resize'));
    await act(async () => undefined);
    expect(where()).toBe('modal-toasts');
    window.innerWidth = wide;
    window.dispatchEvent(new Event('resize'));
    await act(async () => undefined);
    expect(where()).toBe('corner of the window');
    await m.render(
      <>
        <Toasts />
        <ToastSpot level={SPOT_FRAME} className="lane" />
        <ToastSpot level={SPOT_SCREEN} className="corner" />
      </>,
    );
    expect(where()).toBe('corner');
    expect(document.querySelectorAll('.toast')).toHaveLength(1);
  });

  it('passes over a corner with too little room for the notices', async () => {
    // jsdom lays nothing out: the corner's box says how full it is.
    let full = false;
    const Box = () => (
      <div
        ref={(el) => {
          if (!el) return;
          Object.defineProperty(el, 'clientHeight', { configurable: true, get: () => 100 });
          Object.defineProperty(el, 'scrollHeight', { configurable: true, get: () => (full ? 180 : 100) });
        }}
      >
        <ToastSpot level={SPOT_SCREEN} className="corner" limited />
      </div>
    );
    m = await mount(
      <>
        <Toasts />
        <ToastSpot level={SPOT_FRAME} className="lane" />
        <Box />
      </>,
    );
    const where = () => [...document.querySelectorAll('.toast')].map((t) => t.closest('.toast-spot')?.classList[1]);
    await act(async () => {
      toast.ok('Short.', { duration: 0 });
    });
    expect(where()).toEqual(['corner']);
    full = true;
    await act(async () => {
      toast.warn('A much longer notice that needs more room than the corner has.', { duration: 0 });
    });
    expect(where()).toEqual(['lane', 'lane']);
  });

  it('stands free at the bottom right where no place is kept (before sign-in)', async () => {
    m = await mount(<Toasts />);
    await act(async () => {
      toast.ok('Hello.');
    });
    expect(document.querySelector('.toast')!.closest('.toasts')!.className).toContain('toasts-free');
  });
});
