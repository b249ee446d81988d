export interface CategoryTotal {
  category: string;
  amount: number;
}

// Totals per category, the largest first.
export function byCategory(rows: { category: string; amount: number }[]): CategoryTotal[] {
  const sums = new Map<string, number>();
  for (const r of rows) sums.set(r.category, (sums.get(r.category) ?? 0) + r.amount);
  return [...sums.entries()]
    .map(([category, amount]) => ({ category, amount }))
    .sort((a, b) => b.amount - a.amount || a.category.localeCompare(b.category));
}
