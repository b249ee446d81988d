import { createContext, useContext } from 'react';
import type { Pack } from './lib/text';

export type Role = 'admin' | 'sales';

export interface User {
  id: number;
  username: string;
  full_name: string;
  role: Role;
}

export type Settings = Record<string, string>;

export interface Me {
  user: User;
  settings: Settings;
  open_shift_id: number;
  app: string;
  version: string;
  // Installed by the system's package manager, which also updates it.
  packaged?: boolean;
  update?: Record<string, unknown> | null;
}

export interface Status {
  app: string;
  version: string;
  tagline: string;
  setup_done: boolean;
  shop_name: string;
  logo_version: string;
  developer?: string;
  developer_phone?: string;
  users?: User[];
  user?: User;
}

export interface LowItem {
  id: number;
  name: string;
  stock: number;
  reorder_level: number;
  unit?: string | null;
  packs?: Pack[] | null;
}

export interface Alerts {
  low_count: number;
  low_stock: LowItem[];
  open_count: number;
  last_backup?: string;
}

export interface Session {
  me: Me;
  user: User;
  isAdmin: boolean;
  settings: Settings;
  cur: string;
  refreshMe: () => Promise<void>;
  logout: () => Promise<void>;
  // null until the first answer: nothing is known about stock before it.
  alerts: Alerts | null;
  // No answer yet and the last try failed.
  alertsFailed: boolean;
  loadAlerts: () => Promise<void>;
  status: Status;
}

export const SessionContext = createContext<Session | null>(null);

// For screens inside the signed-in frame, where the session always exists.
export function useSession(): Session {
  const s = useContext(SessionContext);
  if (!s) throw new Error('useSession outside the signed-in frame');
  return s;
}

export function currencyOf(settings: Settings | null | undefined): string {
  return settings?.currency || 'GH¢';
}
