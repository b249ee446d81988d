import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { get } from '../api/client';
import { LatestOnly } from '../api/resource';
import { toast } from '../ui/toast';
import { makeCatalogue, prepareCatalogue, type TillProduct } from './catalogue';
import { takeEarly } from './earlyList';
import { readTillFeed, type TillFeed } from './feed';

export const PRODUCTS_EVERY_MS = 120000;
const IDLE_MS = 200;

export interface ShiftFigures {
  sales_count: number;
  sales_total: number;
  [key: string]: number;
}

export interface CurrentShift {
  shift: { id: number; opened_at: string; opening_float: number; status: string } | null;
  figures?: ShiftFigures;
}

// The product list, the cashier's shift and the held-bill count, as the till
// keeps them. The list is loaded whole and refreshed every two minutes.
export function useTillData() {
  const [products, setProducts] = useState<TillProduct[]>([]);
  const [shift, setShift] = useState<CurrentShift | undefined>(undefined);
  const [heldCount, setHeldCount] = useState(0);
  const productSeq = useRef(new LatestOnly());

  const loadProducts = useCallback(async (): Promise<TillProduct[] | null> => {
    const ticket = productSeq.current.next();
    try {
      const feed = (await takeEarly()) ?? (await get<TillFeed>('/till/products'));
      if (!productSeq.current.isCurrent(ticket)) return null;
      const list = feed ? readTillFeed(feed) : [];
      setProducts(list);
      return list;
    } catch (e) {
      toast.error(e);
      return null;
    }
  }, []);

  const loadShift = useCallback(async () => {
    try {
      setShift((await get<CurrentShift>('/shifts/current')) ?? { shift: null });
    } catch {
      setShift({ shift: null });
    }
  }, []);

  const loadHeldCount = useCallback(async () => {
    try {
      const list = await get<unknown[]>('/held');
      setHeldCount(Array.isArray(list) ? list.length : 0);
    } catch {
      // the count is only a hint
    }
  }, []);

  useEffect(() => {
    void loadProducts();
    void loadShift();
    void loadHeldCount();
    const timer = setInterval(() => void loadProducts(), PRODUCTS_EVERY_MS);
    return () => clearInterval(timer);
  }, [loadProducts, loadShift, loadHeldCount]);

  const catalogue = useMemo(() => makeCatalogue(products), [products]);
  // The names and the barcode map once the till has shown the list and
  // waits for a key.
  useEffect(() => {
    const timer = setTimeout(() => prepareCatalogue(catalogue), IDLE_MS);
    return () => clearTimeout(timer);
  }, [catalogue]);

  return { catalogue, shift, heldCount, loadProducts, loadShift, loadHeldCount };
}
