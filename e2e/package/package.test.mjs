// The Debian package (ZEMORA_DEB names it, made by `make package`): its
// control data and files, the Debian tools' checks, and the program unpacked
// from it running from there as a packaged copy: it tells of a newer version
// but leaves updating to the package manager.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import { existsSync, lstatSync, mkdtempSync, readFileSync, readlinkSync, realpathSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { e2eDir, launchBrowser, shotPath, startServer, stepper } from '../lib/harness.mjs';

// The client built into the packaged program, not the development folder.
process.env.ZEMORA_WEB = '';

const ADMIN = { full_name: 'Ama Owusu', username: 'ama', password: '4321' };
const NEWER = '99.0.0';
const PACKAGED_WORDS = "Installed by the system's package manager: updates come from there.";
const WAIT = 60000;

const run = (cmd, args, opts = {}) => execFileSync(cmd, args, { encoding: 'utf8', ...opts });

const deb = process.env.ZEMORA_DEB ? path.resolve(process.env.ZEMORA_DEB) : '';
const version = /kVersion = "([0-9.]+)"/.exec(readFileSync(path.join(e2eDir, '../src/util/version.h'), 'utf8'))[1];

let root;
let data;
let server;
let feed;
let browser;
let page;
const step = stepper(it, () => page, 'package-failed-');

// The maker's key, given to the program the way the tests of the updater do.
const maker = crypto.generateKeyPairSync('ed25519');
const publicB64 = maker.publicKey.export({ type: 'spki', format: 'der' }).subarray(-32).toString('base64');

// A feed on loopback offering a newer, properly signed version; `hits`
// counts what the program asked for.
function startFeed() {
  const file = Buffer.from('not fetched by a packaged copy');
  const sha256 = crypto.createHash('sha256').update(file).digest('hex');
  const signed = `zemora-pos-update-v1\n${NEWER}\n${file.length}\n${sha256}\n\n`;
  const signature = crypto.sign(null, Buffer.from(signed), maker.privateKey).toString('base64');
  const answer = { version: NEWER, url: 'files/zemora-pos', sha256, size: file.length, signature, notes: 'Faster.' };
  const hits = { feed: 0, file: 0 };
  const srv = http.createServer((req, res) => {
    if (req.url === '/feed.json') {
      hits.feed++;
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer));
    } else {
      if (req.url === '/files/zemora-pos') hits.file++;
      res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      res.end(file);
    }
  });
  return new Promise((resolve) => {
    srv.listen(0, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${srv.address().port}/feed.json`, hits, close: () => new Promise((r) => srv.close(r)) }),
    );
  });
}

// Package names in a Depends field, alternatives included.
function dependedOn(field) {
  return new Set(field.split(/[,|]/).map((d) => d.trim().split(/[\s(:]/)[0]).filter(Boolean));
}

// The package that ships the library a program of this machine loads for `soname`.
function packageOfLibrary(soname, cache) {
  const line = cache.split('\n').find((l) => l.trim().startsWith(`${soname} `) && l.includes('x86-64'));
  assert.ok(line, `the system has no ${soname}`);
  const file = line.split('=>')[1].trim();
  // Merged /usr: dpkg may know the file under either name.
  const names = [file, realpathSync(file)];
  for (const f of [...names]) names.push(f.startsWith('/usr/') ? f.slice(4) : `/usr${f}`);
  for (const f of names) {
    const r = spawnSync('dpkg-query', ['-S', f], { encoding: 'utf8' });
    if (r.status === 0) return r.stdout.split(':')[0].trim();
  }
  assert.fail(`no package ships ${file}`);
}

describe('the Debian package', { timeout: 10 * WAIT }, () => {
  before(() => {
    assert.ok(deb, 'ZEMORA_DEB must name the package (make test-package sets it)');
    assert.ok(existsSync(deb), `no package at ${deb}`);
    root = mkdtempSync(path.join(os.tmpdir(), 'zemora-package-'));
    run('dpkg-deb', ['-x', deb, root]);
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await feed?.close();
    if (data) rmSync(data, { recursive: true, force: true });
    if (root) rmSync(root, { recursive: true, force: true });
  });

  it('is named after the version and holds no maintainer scripts', () => {
    const arch = run('dpkg', ['--print-architecture']).trim();
    assert.equal(path.basename(deb), `zemora-pos_${version}_${arch}.deb`);
    assert.equal(run('dpkg-deb', ['-f', deb, 'Package']).trim(), 'zemora-pos');
    assert.equal(run('dpkg-deb', ['-f', deb, 'Version']).trim(), version);
    // Install, upgrade, remove and purge run nothing, so the shop's data is never touched.
    const control = run('dpkg-deb', ['--ctrl-tarfile', deb]);
    const members = run('tar', ['-t'], { input: control, encoding: 'latin1' })
      .split('\n')
      .map((m) => m.replace(/^\.\//, ''))
      .filter((m) => m && m !== '.');
    for (const script of ['preinst', 'postinst', 'prerm', 'postrm', 'config'])
      assert.ok(!members.includes(script), `the package has a ${script}`);
  });

  it('puts each file in its place', () => {
    const exe = path.join(root, 'usr/lib/zemora-pos/zemora-pos');
    assert.ok(lstatSync(exe).isFile());
    assert.ok(lstatSync(exe).mode & 0o111, 'the program is executable');
    assert.equal(readlinkSync(path.join(root, 'usr/bin/zemora-pos')), '../lib/zemora-pos/zemora-pos');
    assert.equal(readFileSync(path.join(root, 'usr/lib/zemora-pos/packaged.txt'), 'utf8').trim(), PACKAGED_WORDS);
    for (const size of [48, 64, 128, 256])
      assert.ok(existsSync(path.join(root, `usr/share/icons/hicolor/${size}x${size}/apps/zemora-pos.png`)), `icon ${size}`);
    for (const f of [
      'usr/share/applications/zemora-pos.desktop',
      'usr/share/metainfo/com.zemorapos.ZemoraPOS.metainfo.xml',
      'usr/share/doc/zemora-pos/copyright',
      'usr/share/doc/zemora-pos/changelog.gz',
    ])
      assert.ok(existsSync(path.join(root, f)), f);
    const ofl = readFileSync(path.join(root, 'usr/share/doc/zemora-pos/fonts/OFL.txt'), 'utf8');
    assert.match(ofl, /SIL Open Font License, Version 1\.1/);
    assert.match(ofl, /Atkinson Hyperlegible Next/);
    assert.match(ofl, /Atkinson Hyperlegible Mono/);
    // The package manager removes it: no launcher action of the self-install.
    const entry = readFileSync(path.join(root, 'usr/share/applications/zemora-pos.desktop'), 'utf8');
    assert.match(entry, /^Name=Zemora POS$/m);
    assert.match(entry, /^Exec=zemora-pos$/m);
    assert.doesNotMatch(entry, /uninstall/i);
  });

  it('depends on a package for every shared library the program needs', () => {
    const exe = path.join(root, 'usr/lib/zemora-pos/zemora-pos');
    const linked = [...run('objdump', ['-p', exe]).matchAll(/^\s*NEEDED\s+(\S+)$/gm)].map((m) => m[1]);
    assert.ok(linked.length >= 10, `NEEDED: ${linked}`);
    // The desktop libraries are loaded when the window opens, not linked.
    const needed = [...linked, 'libwebkit2gtk-4.1.so.0', 'libgtk-3.so.0', 'libcairo.so.2'];
    const depends = dependedOn(run('dpkg-deb', ['-f', deb, 'Depends']));
    const cache = run('ldconfig', ['-p']);
    const missing = needed.map((so) => [so, packageOfLibrary(so, cache)]).filter(([, pkg]) => !depends.has(pkg));
    assert.deepEqual(missing, [], `Depends: ${[...depends].join(', ')}`);
  });

  it('passes lintian without errors', (t) => {
    const r = spawnSync('lintian', ['--fail-on', 'error', '--tag-display-limit', '0', deb], { encoding: 'utf8' });
    if (r.stdout.trim()) t.diagnostic(`lintian:\n${r.stdout.trim()}`);
    assert.equal(r.status, 0, `${r.stdout}${r.stderr}`);
    assert.doesNotMatch(r.stdout, /^E: /m);
  });

  it('has a launcher and metainfo that the desktop tools accept', () => {
    run('desktop-file-validate', [path.join(root, 'usr/share/applications/zemora-pos.desktop')]);
    const r = spawnSync('appstreamcli', ['validate', '--no-net', path.join(root, 'usr/share/metainfo/com.zemorapos.ZemoraPOS.metainfo.xml')], {
      encoding: 'utf8',
    });
    assert.equal(r.status, 0, `${r.stdout}${r.stderr}`);
  });

  step('the unpacked program answers and says it is packaged', async () => {
    feed = await startFeed();
    data = mkdtempSync(path.join(os.tmpdir(), 'zemora-package-data-'));
    // Even told it may replace itself, a packaged copy never does.
    const env = { ZEMORA_UPDATE_SELF: '1', ZEMORA_UPDATE_PUBLIC_KEY: publicB64, ZEMORA_UPDATE_FEED: feed.url };
    server = await startServer({ bin: path.join(root, 'usr/bin/zemora-pos'), data, env });
    const ping = await fetch(`${server.base}/api/ping`);
    assert.equal(ping.status, 200);
    const headers = { 'X-Zemora': '1', 'Content-Type': 'application/json' };
    const setup = await fetch(`${server.base}/api/setup`, {
      method: 'POST',
      headers,
      body: JSON.stringify({ ...ADMIN, shop: { shop_name: 'Mensah Provisions' } }),
    });
    assert.equal(setup.status, 200, await setup.text());
  });

  step('the updates panel tells of the newer version and leaves it to the package manager', async () => {
    browser = await launchBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.setDefaultTimeout(WAIT);
    await page.setViewportSize({ width: 1024, height: 600 });
    const headers = { 'X-Zemora': '1' };
    const login = await page.request.post(`${server.base}/api/login`, { headers, data: { username: ADMIN.username, password: ADMIN.password } });
    assert.equal(login.status(), 200, await login.text());
    const me = await (await page.request.get(`${server.base}/api/me`, { headers })).json();
    assert.equal(me.packaged, true);

    await page.goto(`${server.base}/#/settings/about`);
    const panel = page.locator('.updates[data-packaged="true"]');
    await panel.getByText(PACKAGED_WORDS).waitFor();
    const answered = page.waitForResponse((r) => r.url().endsWith('/api/update/check'));
    await panel.getByRole('button', { name: 'Check for updates' }).click();
    const check = await (await answered).json();
    assert.equal(check.update.version, NEWER);
    assert.equal(check.update.state, 'manual');
    assert.equal(check.update.packaged, true);
    await panel.getByText(`Version ${NEWER} is out.`).waitFor();
    await panel.getByText(PACKAGED_WORDS).waitFor();
    await page.screenshot({ path: shotPath('package-updates-panel') });
    assert.equal(await panel.getByRole('button', { name: /download/i }).count(), 0);
    assert.equal(await panel.getByText('Update automatically').count(), 0);

    // Nor does the program fetch it when asked through the API.
    const download = await page.request.post(`${server.base}/api/update/download`, { headers });
    assert.equal((await download.json()).update.state, 'manual');
    assert.ok(feed.hits.feed >= 1);
    assert.equal(feed.hits.file, 0);
    assert.ok(!existsSync(path.join(root, 'usr/lib/zemora-pos/zemora-pos.new')));
  });
});
