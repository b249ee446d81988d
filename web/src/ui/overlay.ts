import { useEffect, useRef, useState } from 'react';

// Focus around dialogs and drawers: the open one takes the focus when it
// appears, keeps Tab inside itself until it closes, and then gives the focus
// back to where it came from.

interface Open {
  box: HTMLElement;
  // Enter in a plain field of the box runs this (a form's save).
  submit: { current?: () => void };
}

// Open dialog boxes, newest last; only the newest keeps the focus.
let stack: Open[] = [];
// The element each box was opened from, for boxes that are gone.
const openers = new WeakMap<HTMLElement, HTMLElement | null>();

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';
const FIELD = 'input:not([type="hidden"]), select, textarea';

function shown(el: HTMLElement): boolean {
  if (el.closest('[hidden], [inert]')) return false;
  // Layout engines that cannot tell (test documents) count everything as shown.
  return typeof el.checkVisibility === 'function' ? el.checkVisibility({ visibilityProperty: true }) : true;
}

function usable(el: HTMLElement): boolean {
  return el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && shown(el);
}

// What Tab stops at inside a box, in order.
export function tabStops(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(usable);
}

export function firstField(root: ParentNode | null | undefined): HTMLElement | undefined {
  if (!root) return undefined;
  return [...root.querySelectorAll<HTMLElement>(FIELD)].find(usable);
}

// Where a box puts the focus when it opens: a marked element, else the first
// field, else its main button, else the first thing that takes the focus.
export function initialFocus(box: HTMLElement): HTMLElement {
  const marked = box.querySelector<HTMLElement>('[data-autofocus]');
  if (marked && usable(marked)) return marked;
  const field = firstField(box.querySelector('.modal-body'));
  if (field) return field;
  const main = [...box.querySelectorAll<HTMLElement>('.modal-foot .btn-primary, .modal-foot .btn-danger-solid, .drawer-actions .btn-primary')].find(
    usable,
  );
  if (main) return main;
  if (box.classList.contains('drawer')) return box;
  return tabStops(box.querySelector('.modal-body') ?? box)[0] ?? box;
}

// The opener of a box, or when that went away with an earlier box, that box's
// opener, and so on; else the main area, so Tab goes on from the page's start.
function restoreTarget(start: HTMLElement | null): HTMLElement | null {
  let el = start;
  const seen = new Set<HTMLElement>();
  while (el && !el.isConnected && !seen.has(el)) {
    seen.add(el);
    const owner = el.closest<HTMLElement>('.modal, .drawer');
    el = owner ? (openers.get(owner) ?? null) : null;
  }
  if (el?.isConnected && el !== document.body) return el;
  return document.getElementById('main');
}

function top(): Open | undefined {
  return stack[stack.length - 1];
}

const PLAIN_INPUTS = new Set(['text', 'search', 'tel', 'email', 'number', 'password', 'url', 'date', 'time', 'datetime-local', 'month', 'week']);

// Whether Enter pressed on this key event should save the form around it: a
// plain Enter in a typing box that no handler took for itself.
export function isEnterToSave(e: KeyboardEvent): boolean {
  const t = e.target;
  return (
    e.key === 'Enter' &&
    !e.defaultPrevented &&
    !e.isComposing &&
    !e.altKey &&
    !e.ctrlKey &&
    !e.metaKey &&
    !e.shiftKey &&
    t instanceof HTMLInputElement &&
    PLAIN_INPUTS.has(t.type)
  );
}

function onKeyDown(e: KeyboardEvent) {
  const open = top();
  if (!open || e.defaultPrevented) return;
  const { box } = open;
  if (e.key === 'Tab') {
    const stops = tabStops(box);
    const at = document.activeElement as HTMLElement | null;
    if (stops.length === 0) {
      e.preventDefault();
      box.focus({ preventScroll: true });
      return;
    }
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (!at || !box.contains(at)) {
      e.preventDefault();
      (e.shiftKey ? last : first).focus();
    } else if (e.shiftKey && (at === first || at === box)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && at === last) {
      e.preventDefault();
      first.focus();
    }
    return;
  }
  const submit = open.submit.current;
  if (submit && isEnterToSave(e) && box.contains(e.target as Node)) {
    e.preventDefault();
    submit();
  }
}

// A press that moved the focus out of the top box (a timer of the page
// behind, say) is sent back in.
function onFocusIn(e: FocusEvent) {
  const open = top();
  const t = e.target as HTMLElement | null;
  if (!open || !t || open.box.contains(t) || t.closest('.toast') || t.tagName === 'IFRAME') return;
  // A newer box that has not registered yet (it draws before it registers).
  if (t.closest('.modal, .drawer') && !stack.some((o) => o.box.contains(t))) return;
  initialFocus(open.box).focus({ preventScroll: true });
}

if (typeof document !== 'undefined') {
  // Bubbling, after the fields' own handlers, which may take Enter or Tab for themselves.
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('focusin', onFocusIn);
}

// For Modal and Drawer: the ref goes on the dialog's box.
export function useDialogFocus<T extends HTMLElement>(submit?: () => void) {
  const ref = useRef<T>(null);
  const submitRef = useRef(submit);
  submitRef.current = submit;
  // Read while drawing: a field inside with autoFocus takes the focus before
  // any effect runs, and the opener would be lost.
  const [before] = useState(() => (typeof document === 'undefined' ? null : (document.activeElement as HTMLElement | null)));
  useEffect(() => {
    const box = ref.current;
    if (!box) return;
    openers.set(box, before);
    const entry: Open = { box, submit: submitRef };
    stack = [...stack, entry];
    if (!box.contains(document.activeElement)) initialFocus(box).focus({ preventScroll: true });
    return () => {
      stack = stack.filter((o) => o !== entry);
      // Only the box that holds the focus hands it back; a lower box closing
      // under a newer one leaves the newer one alone.
      if (box.contains(document.activeElement) || !document.activeElement || document.activeElement === document.body) {
        restoreTarget(before)?.focus({ preventScroll: true });
      }
    };
  }, [before]);
  return ref;
}
