// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { byText, click, mount, mouseDown, press, settle, typeInto, type Mounted } from '../test/dom';
import { FormError, formComplaint } from './bits';
import { ConfirmHost } from './ConfirmDialog';
import { Drawer } from './Drawer';
import { CancelButton, Modal } from './Modal';
import { rowLink } from './rows';
import { SuggestInput, suggestions } from './SuggestInput';

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
  // An unanswered question left by a failing test must not hang the next one.
  document.body.replaceChildren();
});

async function key(k: string, init: KeyboardEventInit = {}) {
  await act(async () => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }));
  });
}

const active = () => document.activeElement as HTMLElement | null;
const label = () => active()?.getAttribute('aria-label') ?? active()?.textContent;
const modalTitles = () => [...document.querySelectorAll('.modal-title')].map((t) => t.textContent);

// A form dialog opened from a button, as the screens do it.
function FormHarness({ onSave, guard, onClosed }: { onSave?: () => void; guard?: boolean; onClosed?: () => void }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const close = () => {
    setOpen(false);
    onClosed?.();
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <ConfirmHost />
      {open && (
        <Modal
          title="Add a thing"
          onClose={close}
          onSubmit={onSave}
          guard={guard}
          footer={
            <>
              <CancelButton />
              <button type="button" className="btn btn-primary" onClick={onSave}>
                Save
              </button>
            </>
          }
        >
          <input aria-label="Name" value={name} onChange={(e) => setName(e.target.value)} />
          <input aria-label="Tick" type="checkbox" />
          <input aria-label="Last" />
        </Modal>
      )}
    </>
  );
}

async function openForm(props: Parameters<typeof FormHarness>[0] = {}) {
  m = await mount(<FormHarness {...props} />);
  const opener = byText('Open')!;
  opener.focus();
  await click(opener);
  return opener;
}

describe('a dialog with a form', () => {
  it('starts in its first field and keeps Tab inside, both ways', async () => {
    await openForm({ onSave: () => undefined });
    expect(label()).toBe('Name');
    // The trap acts at the ends; in between the browser moves on by itself.
    byText('Save')!.focus();
    await key('Tab');
    expect(label()).toBe('Close');
    await key('Tab', { shiftKey: true });
    expect(label()).toBe('Save');
  });

  it('brings the focus back in when something behind takes it', async () => {
    await openForm();
    await act(async () => byText('Open')!.focus());
    expect(label()).toBe('Name');
  });

  it.each([
    ['Escape', async () => press('Escape')],
    ['the Cancel button', async () => click(byText('Cancel')!)],
    ['the close button', async () => click(document.querySelector('[aria-label="Close"]')!)],
    ['a press on the backdrop', async () => mouseDown(document.querySelector('.backdrop')!)],
  ])('asks before %s drops what was typed', async (_, leave) => {
    const closed = vi.fn();
    const opener = await openForm({ onClosed: closed });
    await typeInto(document.querySelector<HTMLInputElement>('[aria-label="Name"]')!, 'Milo');
    await leave();
    expect(modalTitles()).toEqual(['Add a thing', 'Discard your changes?']);
    // No: back to the form, with what was typed.
    await press('Escape');
    expect(modalTitles()).toEqual(['Add a thing']);
    expect(document.querySelector<HTMLInputElement>('[aria-label="Name"]')!.value).toBe('Milo');
    expect(closed).not.toHaveBeenCalled();
    // Yes: the form goes, and the focus is back where it was opened from.
    await leave();
    await click(byText('Discard changes')!);
    await settle();
    expect(closed).toHaveBeenCalledTimes(1);
    expect(modalTitles()).toEqual([]);
    expect(active()).toBe(opener);
  });

  it('closes at once when nothing was typed, or when it does not guard', async () => {
    const closed = vi.fn();
    await openForm({ onClosed: closed });
    await press('Escape');
    expect(closed).toHaveBeenCalledTimes(1);
    await m!.unmount();
    await openForm({ onClosed: closed, guard: false });
    await typeInto(document.querySelector<HTMLInputElement>('[aria-label="Name"]')!, 'Milo');
    await press('Escape');
    expect(closed).toHaveBeenCalledTimes(2);
    expect(modalTitles()).toEqual([]);
  });

  it.each([
    ['a text box', 'Name', 1],
    ['the last text box', 'Last', 1],
    ['a check box', 'Tick', 0],
  ])('saves on Enter in %s', async (_, field, saves) => {
    const save = vi.fn();
    await openForm({ onSave: save });
    const el = document.querySelector<HTMLElement>(`[aria-label="${field}"]`)!;
    el.focus();
    await press('Enter', el);
    expect(save).toHaveBeenCalledTimes(saves);
  });

  it('leaves Enter to a field that takes it for itself', async () => {
    const save = vi.fn();
    m = await mount(
      <Modal title="T" onClose={() => undefined} onSubmit={save}>
        <input aria-label="Scan" onKeyDown={(e) => e.key === 'Enter' && e.preventDefault()} />
      </Modal>,
    );
    await press('Enter', document.querySelector('[aria-label="Scan"]')!);
    expect(save).not.toHaveBeenCalled();
  });
});

describe('where a dialog puts the focus first', () => {
  it.each([
    ['its main button when it has no field', <Modal title="Shift closed" onClose={() => undefined} footer={<button className="btn btn-primary">Done</button>}>
      <p>The drawer balances.</p>
    </Modal>, 'Done'],
    ['a marked element before the first field', <Modal title="T" onClose={() => undefined}>
      <input aria-label="First" />
      <input aria-label="Marked" data-autofocus />
    </Modal>, 'Marked'],
    ['the first enabled field', <Modal title="T" onClose={() => undefined} footer={<button className="btn btn-primary">Go</button>}>
      <input aria-label="Off" disabled />
      <select aria-label="Pick" />
    </Modal>, 'Pick'],
  ])('%s', async (_, node, expected) => {
    m = await mount(node);
    expect(label()).toBe(expected);
  });

  it('gives the focus back through a dialog that replaced the one it came from', async () => {
    function Chain() {
      const [step, setStep] = useState<'none' | 'count' | 'done'>('none');
      return (
        <>
          <button type="button" onClick={() => setStep('count')}>
            Count
          </button>
          {step === 'count' && (
            <Modal title="Count" onClose={() => setStep('none')} footer={<button className="btn btn-primary" onClick={() => setStep('done')}>Close shift</button>} />
          )}
          {step === 'done' && <Modal title="Closed" onClose={() => setStep('none')} footer={<button className="btn btn-primary">Done</button>} />}
        </>
      );
    }
    m = await mount(<Chain />);
    const opener = byText('Count')!;
    opener.focus();
    await click(opener);
    expect(label()).toBe('Close shift');
    await click(byText('Close shift')!);
    expect(label()).toBe('Done');
    await press('Escape');
    expect(active()).toBe(opener);
  });

  it('traps Tab in a drawer too', async () => {
    m = await mount(
      <Drawer title="Yaw" onClose={() => undefined} actions={<button className="btn btn-primary">Record payment</button>}>
        <a href="#/sales/1">Receipt 1</a>
      </Drawer>,
    );
    expect(label()).toBe('Record payment');
    (document.querySelector('a') as HTMLElement).focus();
    await key('Tab');
    expect(label()).toBe('Record payment');
  });
});

describe('SuggestInput', () => {
  it.each([
    ['', ['Beverages', 'Bread', 'Soap']],
    ['bev', ['Beverages']],
    ['BR', ['Bread']],
    ['Beverages', []],
    ['x', []],
  ])('offers for %j: %j', (text, want) => {
    expect(suggestions(['Beverages', 'Bread', 'Soap'], text)).toEqual(want);
  });

  function InDialog({ onClose, onSave }: { onClose: () => void; onSave: () => void }) {
    const [v, setV] = useState('');
    return (
      <>
        <ConfirmHost />
        <Modal title="Form" onClose={onClose} onSubmit={onSave}>
          <SuggestInput aria-label="Category" value={v} onChange={setV} options={['Beverages', 'Bread']} />
        </Modal>
      </>
    );
  }

  it('closes its list on the first Escape and leaves the dialog open', async () => {
    const close = vi.fn();
    const save = vi.fn();
    m = await mount(<InDialog onClose={close} onSave={save} />);
    const box = document.querySelector<HTMLInputElement>('[aria-label="Category"]')!;
    box.focus();
    await typeInto(box, 'Bev');
    expect(document.querySelectorAll('[role="option"]').length).toBe(1);
    await press('Escape', box);
    expect(document.querySelector('[role="option"]')).toBeNull();
    expect(close).not.toHaveBeenCalled();
    expect(modalTitles()).toEqual(['Form']);
    // The next Escape is the dialog's, which asks because "Bev" was typed.
    await press('Escape', box);
    expect(modalTitles()).toEqual(['Form', 'Discard your changes?']);
  });

  it('takes the highlighted word on Enter without saving, and saves on the next Enter', async () => {
    const save = vi.fn();
    m = await mount(<InDialog onClose={() => undefined} onSave={save} />);
    const box = document.querySelector<HTMLInputElement>('[aria-label="Category"]')!;
    box.focus();
    await typeInto(box, 'b');
    await press('ArrowDown', box);
    expect(document.querySelector('[aria-selected="true"]')?.textContent).toBe('Beverages');
    await press('Enter', box);
    expect(box.value).toBe('Beverages');
    expect(save).not.toHaveBeenCalled();
    await press('Enter', box);
    expect(save).toHaveBeenCalledTimes(1);
  });
});

describe('FormError', () => {
  function Harness() {
    const [error, setError] = useState<unknown>();
    return (
      <>
        <input aria-label="Field" onKeyDown={(e) => e.key === 'Enter' && setError(formComplaint('Enter the selling price.'))} />
        <FormError error={error} />
      </>
    );
  }

  it('takes the focus each time the form fails, even with the same words', async () => {
    m = await mount(<Harness />);
    const field = document.querySelector<HTMLInputElement>('[aria-label="Field"]')!;
    field.focus();
    await press('Enter', field);
    expect(active()?.getAttribute('role')).toBe('alert');
    expect(active()?.textContent).toBe('Enter the selling price.');
    field.focus();
    await press('Enter', field);
    expect(active()?.getAttribute('role')).toBe('alert');
  });
});

describe('rowLink', () => {
  it('opens on Enter and moves between rows with the arrows', async () => {
    const opened: number[] = [];
    m = await mount(
      <table>
        <tbody>
          {[1, 2, 3].map((n) => (
            <tr key={n} aria-label={`row ${n}`} {...rowLink(() => opened.push(n))}>
              <td>
                <button type="button">inside {n}</button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>,
    );
    const rows = [...document.querySelectorAll<HTMLElement>('tr')];
    expect(rows.every((r) => r.tabIndex === 0)).toBe(true);
    rows[0].focus();
    await press('ArrowDown');
    await press('ArrowDown');
    await press('ArrowDown');
    expect(label()).toBe('row 3');
    await press('ArrowUp');
    await press('Enter');
    expect(opened).toEqual([2]);
    // Enter on a button inside the row is the button's.
    await press('Enter', byText('inside 1')!);
    expect(opened).toEqual([2]);
  });
});
