import type { KeyboardEvent } from 'react';

// Props for a table row that opens something: it takes the focus with Tab,
// the arrow keys move between such rows, and Enter opens it like a click.
export function rowLink(open: () => void, className = '') {
  return {
    className: `row-link${className ? ` ${className}` : ''}`,
    tabIndex: 0,
    onClick: open,
    onKeyDown: (e: KeyboardEvent<HTMLTableRowElement>) => {
      // Keys on a button or box inside the row are theirs.
      if (e.target !== e.currentTarget) return;
      if (e.key === 'Enter') {
        e.preventDefault();
        open();
      } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        let next = e.key === 'ArrowDown' ? e.currentTarget.nextElementSibling : e.currentTarget.previousElementSibling;
        while (next && !(next instanceof HTMLElement && next.tabIndex >= 0)) {
          next = e.key === 'ArrowDown' ? next.nextElementSibling : next.previousElementSibling;
        }
        if (next instanceof HTMLElement) {
          e.preventDefault();
          next.focus();
        }
      }
    },
  };
}
