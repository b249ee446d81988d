// Fired after every change the client makes to sales, stock, products, counts,
// payments, expenses or shifts, so that badges and open drawers reload.
export const CHANGED_EVENT = 'zemora:changed';

export function notifyChanged(): void {
  window.dispatchEvent(new Event(CHANGED_EVENT));
}

export function onChanged(fn: () => void): () => void {
  window.addEventListener(CHANGED_EVENT, fn);
  return () => window.removeEventListener(CHANGED_EVENT, fn);
}
