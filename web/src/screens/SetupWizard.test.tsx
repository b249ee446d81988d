// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { byText, mount, typeInto, type Mounted } from '../test/dom';
import { SetupWizard } from './SetupWizard';

const status = {
  app: 'Zemora POS',
  version: '1.4.0',
  tagline: '',
  setup_done: false,
  shop_name: '',
  logo_version: '',
};

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
});

const box = (label: string) => byText(label)!.closest('label')!.querySelector('input')!;
const focused = () => document.activeElement as HTMLElement;

// Enter in a box of the form: the browser submits the form.
async function enter() {
  await act(async () => document.querySelector('form')!.requestSubmit());
}

describe('the setup wizard', () => {
  it('starts every step in its own first box, so typing never lands in another step', async () => {
    m = await mount(<SetupWizard status={status} onDone={() => undefined} />);
    expect(focused()).toBe(box('Shop name'));
    await typeInto(box('Shop name'), 'Mensah Provisions');
    await enter();

    expect(byText('Your logo')).toBeDefined();
    expect(focused().textContent).toBe('Skip for now');
    await enter();

    expect(byText('Your receipt')).toBeDefined();
    expect(focused()).toBe(box('Thank-you message'));
    const receiptNo = box('First receipt number');
    await act(async () => receiptNo.focus());
    await typeInto(receiptNo, '1001');
    await enter();

    expect(byText("Owner's admin account")).toBeDefined();
    const name = box('Your name');
    expect(focused()).toBe(name);
    for (const label of ['Your name', 'Username', 'Password or PIN', 'Type it again']) {
      expect(box(label)).not.toBe(receiptNo);
      expect(box(label).value).toBe('');
    }
    await typeInto(focused() as HTMLInputElement, 'Ama Owusu');
    expect(name.value).toBe('Ama Owusu');
    expect(box('Password or PIN').value).toBe('');
  });

  it('starts a step in its first box when going back too', async () => {
    m = await mount(<SetupWizard status={status} onDone={() => undefined} />);
    await typeInto(box('Shop name'), 'Mensah Provisions');
    await enter();
    await enter();
    await act(async () => byText('Back')!.click());
    expect(byText('Your logo')).toBeDefined();
    await act(async () => byText('Back')!.click());
    expect(focused()).toBe(box('Shop name'));
    expect(box('Shop name').value).toBe('Mensah Provisions');
  });
});
