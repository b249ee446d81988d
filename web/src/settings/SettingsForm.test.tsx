// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SessionContext, type Session, type Settings } from '../session';
import { byText, click, mount, press, typeInto, type Mounted } from '../test/dom';
import { AccountTab } from './AccountTab';
import { SaveBar, useSettingsForm } from './SettingsForm';

let m: Mounted | undefined;
afterEach(async () => {
  await m?.unmount();
  m = undefined;
  vi.unstubAllGlobals();
});

interface Sent {
  method: string;
  path: string;
  body: unknown;
}

// The program stood in by fetch: it keeps what is PUT to the settings.
function stubProgram(stored: Settings, answer: (s: Sent) => { status: number; body: unknown } = () => ({ status: 200, body: { ok: true } })) {
  const sent: Sent[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const s = { method: init.method ?? 'GET', path: url, body: init.body ? JSON.parse(String(init.body)) : undefined };
    sent.push(s);
    const a = answer(s);
    if (a.status === 200 && s.method === 'PUT' && s.path === '/api/settings') Object.assign(stored, s.body);
    return new Response(JSON.stringify(a.body), { status: a.status });
  });
  return sent;
}

function WithSession({ stored, children }: { stored: Settings; children: React.ReactNode }) {
  const [settings, setSettings] = useState<Settings>({ ...stored });
  const session = {
    settings,
    refreshMe: async () => setSettings({ ...stored }),
  } as unknown as Session;
  return <SessionContext.Provider value={session}>{children}</SessionContext.Provider>;
}

function ShopForm() {
  const state = useSettingsForm(['shop_name', 'currency']);
  return (
    <div>
      <label>
        Money sign
        <input value={state.form.currency} onChange={(e) => state.set('currency', e.target.value)} />
      </label>
      <SaveBar state={state} />
    </div>
  );
}

const saveButton = () => byText('Save changes') as HTMLButtonElement;
const note = () => byText('You have unsaved changes.');
const input = (label: string) => byText(label)!.closest('label')!.querySelector('input')!;
const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

describe('a settings form', () => {
  it('saves only the changed keys and is clean again afterwards', async () => {
    const stored: Settings = { shop_name: 'Mensah Provisions', currency: 'GH¢' };
    const sent = stubProgram(stored);
    m = await mount(
      <WithSession stored={stored}>
        <ShopForm />
      </WithSession>,
    );
    expect(saveButton().disabled).toBe(true);
    expect(note()).toBeUndefined();

    await typeInto(input('Money sign'), 'GHS');
    expect(saveButton().disabled).toBe(false);
    expect(note()).toBeDefined();

    await click(saveButton());
    await settle();
    expect(sent).toEqual([{ method: 'PUT', path: '/api/settings', body: { currency: 'GHS' } }]);
    expect(note()).toBeUndefined();
    expect(saveButton().disabled).toBe(true);
    expect(input('Money sign').value).toBe('GHS');
  });

  it('counts as unchanged when the typing goes back to the saved value', async () => {
    const stored: Settings = { currency: 'GH¢' };
    stubProgram(stored);
    m = await mount(
      <WithSession stored={stored}>
        <ShopForm />
      </WithSession>,
    );
    await typeInto(input('Money sign'), 'GH');
    expect(note()).toBeDefined();
    await typeInto(input('Money sign'), 'GH¢');
    expect(note()).toBeUndefined();
    expect(saveButton().disabled).toBe(true);
  });

  it('keeps the typing and shows the refusal when the save fails', async () => {
    const stored: Settings = { currency: 'GH¢' };
    stubProgram(stored, () => ({ status: 400, body: { error: 'That money sign is too long.' } }));
    m = await mount(
      <WithSession stored={stored}>
        <ShopForm />
      </WithSession>,
    );
    await typeInto(input('Money sign'), 'CEDIS!!');
    await click(saveButton());
    await settle();
    expect(byText('That money sign is too long.')).toBeDefined();
    expect(note()).toBeDefined();
    expect(input('Money sign').value).toBe('CEDIS!!');
  });

  it('saves on Enter in a box once something changed, and not before', async () => {
    const stored: Settings = { currency: 'GH¢' };
    const sent = stubProgram(stored);
    m = await mount(
      <WithSession stored={stored}>
        <ShopForm />
      </WithSession>,
    );
    await press('Enter', input('Money sign'));
    await settle();
    expect(sent).toEqual([]);
    await typeInto(input('Money sign'), 'GHS');
    await press('Enter', input('Money sign'));
    await settle();
    expect(sent).toEqual([{ method: 'PUT', path: '/api/settings', body: { currency: 'GHS' } }]);
  });
});

describe('my password', () => {
  it('sends nothing while the two new passwords differ', async () => {
    const sent = stubProgram({});
    m = await mount(<AccountTab />);
    const change = byText('Change password') as HTMLButtonElement;
    expect(change.disabled).toBe(true);
    await typeInto(input('Current password or PIN'), '1234');
    await typeInto(input('New password or PIN'), '5678');
    await typeInto(input('Type the new one again'), '5679');
    expect(change.disabled).toBe(false);
    await act(async () => document.querySelector('form')!.requestSubmit());
    expect(byText('The new passwords are not the same.')).toBeDefined();
    expect(sent).toEqual([]);

    await typeInto(input('Type the new one again'), '5678');
    await act(async () => document.querySelector('form')!.requestSubmit());
    await settle();
    expect(sent).toEqual([{ method: 'POST', path: '/api/me/password', body: { current: '1234', new: '5678' } }]);
    expect(input('Current password or PIN').value).toBe('');
  });
});
