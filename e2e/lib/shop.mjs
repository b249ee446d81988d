// A small shop set up through the program's API for the browser tests: the
// owner, a cashier, and a drink sold by the bottle and by the crate.
export const OWNER = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
export const CASHIER = { full_name: 'Kofi Mensah', username: 'kofi', password: '2468' };

export async function seedShop(admin) {
  await admin.post('/setup', { ...OWNER, shop: { shop_name: 'Mensah Provisions', shop_address: 'Madina' } });
  await admin.post('/users', { ...CASHIER, role: 'sales' });
  const malta = await admin.post('/products', {
    name: 'Malta Guinness',
    barcode: '6001',
    category_name: 'Beverages',
    unit: 'bottle',
    cost_price: 400,
    sell_price: 500,
    stock: 100,
    reorder_level: 10,
    packs: [{ id: 0, name: 'Crate', qty: 24, sell_price: 11000, barcode: '6002' }],
  });
  const rice = await admin.post('/products', { name: 'Rice 1kg', category_name: 'Grains', cost_price: 1800, sell_price: 2500, stock: 30, reorder_level: 5 });
  return { malta: malta.id, rice: rice.id };
}
