import { toast } from '../ui/toast';
import { post } from './client';

export type Cell = string | number | boolean | null | undefined;

export function exportCell(v: Cell): string {
  return v === null || v === undefined ? '' : String(v);
}

// Saves rows as a CSV file in the shop's Documents folder through the program.
export async function exportRows(filename: string, headers: string[], rows: Cell[][]): Promise<void> {
  try {
    const res = await post<{ name: string; path: string }>('/export', {
      filename,
      headers,
      rows: rows.map((r) => r.map(exportCell)),
    });
    toast.ok(`Saved ${res.name} in Documents › Zemora POS Exports`, {
      duration: 8000,
      action: {
        label: 'Open',
        run: () => {
          post('/system/open', { target: 'file', path: res.path }).catch(() => undefined);
        },
      },
    });
  } catch (e) {
    toast.error(e);
  }
}
