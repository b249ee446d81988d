// Setting up a shop for a browser test: the owner's account, and a page
// signed in on one of its screens.
import assert from 'node:assert/strict';

// Sets up the shop through `api` (an apiClient) with `owner` as its admin,
// and signs `api` in as that admin.
export async function setUpShop(api, owner, shop = 'Mensah Provisions') {
  await api.post('/setup', { ...owner, shop: { shop_name: shop } });
  await api.post('/login', { username: owner.username, password: owner.password });
}

// Signs `page` in as `user` and opens `route`, waiting for `ready`.
export async function openSignedIn({ page, base, user, route, ready }) {
  const res = await page.request.post(`${base}/api/login`, { headers: { 'X-Zemora': '1' }, data: { username: user.username, password: user.password } });
  assert.equal(res.status(), 200);
  await page.goto(`${base}/#${route}`);
  await page.locator(ready).waitFor();
}
