import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RequestError } from '../api/client';
import { currentToasts, dismissToast, toast } from './toast';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  for (const t of currentToasts()) dismissToast(t.id);
  vi.useRealTimers();
});

const texts = () => currentToasts().map((t) => t.text);

describe('toasts', () => {
  it('keeps at most two: a third pushes out the oldest', () => {
    toast.ok('one', { duration: 0 });
    toast.warn('two');
    toast.ok('three');
    expect(texts()).toEqual(['two', 'three']);
    toast.error('four');
    expect(texts()).toEqual(['three', 'four']);
    // the ones pushed out leave no timer behind that could remove a newer one
    vi.advanceTimersByTime(3800);
    expect(texts()).toEqual(['four']);
  });

  it.each([
    ['ok', 3800],
    ['warn', 3800],
    ['error', 6500],
  ] as const)('a %s notice lasts %d ms', (kind, ms) => {
    toast[kind]('hello');
    vi.advanceTimersByTime(ms - 1);
    expect(texts()).toEqual(['hello']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('uses the given duration, and 0 keeps it until its action is used', () => {
    const run = vi.fn();
    toast.ok('kept', { duration: 0, action: { label: 'Open', run } });
    toast.ok('short', { duration: 100 });
    vi.advanceTimersByTime(60000);
    expect(texts()).toEqual(['kept']);
  });

  it.each([
    [new RequestError('Sale not found', 404), 'Sale not found'],
    [new Error('boom'), 'boom'],
    [new Error(''), 'Something went wrong.'],
    [{}, 'Something went wrong.'],
    ['Plain words.', 'Plain words.'],
  ])('an error notice for %o shows %j', (err, want) => {
    toast.error(err);
    expect(currentToasts().at(-1)).toMatchObject({ kind: 'error', text: want });
  });
});

describe('clearToasts', () => {
  it('removes every notice and its timer', async () => {
    const { clearToasts } = await import('./toast');
    toast.ok('a', { duration: 0 });
    toast.error('b');
    clearToasts();
    expect(texts()).toEqual([]);
    toast.ok('c');
    vi.advanceTimersByTime(6500);
    expect(texts()).toEqual([]);
  });
});
