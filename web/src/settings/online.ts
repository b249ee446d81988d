import { post } from '../api/client';
import { toast } from '../ui/toast';

export interface OnlineStatus {
  available: boolean;
  on: boolean;
  last_sync?: string;
  last_backup?: string;
  backup_size?: number;
  pending?: number;
  phones?: number;
  error?: string;
  backup_error?: string;
  site?: string;
}

export interface OnlineBackup {
  id: string | number;
  at: string;
  size: number;
}

// The screen starts again on the restored data, whose sign-ins may not
// include this one.
export const RESTORE_DONE = 'Backup restored. The screen starts again on the restored data; log in again if it asks you to.';

export function restoreText(when: string): string {
  return `The shop data goes back to how it was on ${when}. Anything recorded after that is replaced. A safety copy of the current data is made first, so this can be undone.`;
}

// After a restore every screen holds data of the old database and the
// session is gone: start the whole page again.
export async function restoreThenReload(path: string, body: unknown): Promise<void> {
  try {
    await post(path, body);
  } catch (e) {
    toast.error(e);
    return;
  }
  toast.ok(RESTORE_DONE);
  setTimeout(() => window.location.reload(), 900);
}
