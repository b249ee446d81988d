import { errorMessage } from '../api/client';

export type ToastKind = 'ok' | 'warn' | 'error';

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastItem {
  id: number;
  kind: ToastKind;
  text: string;
  action?: ToastAction;
}

export interface ToastOptions {
  action?: ToastAction;
  // Milliseconds on screen; 0 keeps it until its action is used.
  duration?: number;
}

// Two at most, so that they fit the place kept for them.
export const MAX_TOASTS = 2;
const DEFAULT_MS: Record<ToastKind, number> = { ok: 3800, warn: 3800, error: 6500 };

let items: ToastItem[] = [];
let nextId = 1;
const timers = new Map<number, ReturnType<typeof setTimeout>>();
const listeners = new Set<() => void>();

function emit() {
  for (const l of listeners) l();
}

export function subscribeToasts(fn: () => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

export function currentToasts(): ToastItem[] {
  return items;
}

export function dismissToast(id: number): void {
  const t = timers.get(id);
  if (t) clearTimeout(t);
  timers.delete(id);
  if (items.some((i) => i.id === id)) {
    items = items.filter((i) => i.id !== id);
    emit();
  }
}

// Notices belong to the person who caused them: the next one to sign in
// starts with none.
export function clearToasts(): void {
  for (const t of timers.values()) clearTimeout(t);
  timers.clear();
  if (items.length) {
    items = [];
    emit();
  }
}

export function showToast(kind: ToastKind, text: string, opts: ToastOptions = {}): number {
  const id = nextId++;
  const next = [...items, { id, kind, text, action: opts.action }];
  // A new notice pushes out the oldest.
  while (next.length > MAX_TOASTS) {
    const old = next.shift()!;
    const t = timers.get(old.id);
    if (t) clearTimeout(t);
    timers.delete(old.id);
  }
  items = next;
  const ms = opts.duration ?? DEFAULT_MS[kind];
  if (ms > 0) timers.set(id, setTimeout(() => dismissToast(id), ms));
  emit();
  return id;
}

export const toast = {
  ok: (text: string, opts?: ToastOptions) => showToast('ok', text, opts),
  warn: (text: string, opts?: ToastOptions) => showToast('warn', text, opts),
  // Takes a request error, any other error, or a text.
  error: (err: unknown, opts?: ToastOptions) =>
    showToast('error', typeof err === 'string' ? err : errorMessage(err), opts),
};
