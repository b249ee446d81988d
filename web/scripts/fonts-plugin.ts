// Puts the two Atkinson fonts and their licence into the build as plain
// TrueType files under fonts/. The npm packages ship WOFF2 only, so the
// variable (weight 200-800) Latin files are decompressed here at build time.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import type { Plugin } from 'vite';

const require = createRequire(import.meta.url);

interface FontSource {
  out: string;
  pkg: string;
  file: string;
}

const FONTS: FontSource[] = [
  {
    out: 'AtkinsonNext.ttf',
    pkg: '@fontsource-variable/atkinson-hyperlegible-next',
    file: 'files/atkinson-hyperlegible-next-latin-wght-normal.woff2',
  },
  {
    out: 'AtkinsonMono.ttf',
    pkg: '@fontsource-variable/atkinson-hyperlegible-mono',
    file: 'files/atkinson-hyperlegible-mono-latin-wght-normal.woff2',
  },
];

function pkgDir(pkg: string): string {
  return path.dirname(require.resolve(`${pkg}/package.json`));
}

async function toTrueType(woff2: Buffer): Promise<Uint8Array> {
  const wawoff2 = require('wawoff2') as { decompress(b: Uint8Array): Promise<Uint8Array> };
  // The answer is a view into the decoder's memory, which the next call
  // reuses: keep a copy of our own.
  const ttf = (await wawoff2.decompress(woff2)).slice();
  // 0x00010000 is the TrueType outline tag; anything else means a bad conversion.
  const view = new DataView(ttf.buffer, ttf.byteOffset, ttf.byteLength);
  if (ttf.byteLength < 12 || view.getUint32(0) !== 0x00010000) {
    throw new Error('font conversion did not give a TrueType file');
  }
  return ttf;
}

// The two packages carry the same OFL text; keep both copyright lines and the
// licence once.
async function licenceText(): Promise<string> {
  const texts = await Promise.all(FONTS.map((f) => readFile(path.join(pkgDir(f.pkg), 'LICENSE'), 'utf8')));
  const marker = 'This Font Software is licensed';
  const heads = texts.map((t, i) => {
    const head = t.slice(0, t.indexOf(marker)).trim().split(/\s+AtkinsonHyperlegible\S*\[wght\]\.ttf:/)[0];
    return `${FONTS[i].out}: ${head}`;
  });
  const body = texts[0].slice(texts[0].indexOf(marker));
  if (!body.includes('SIL OPEN FONT LICENSE')) throw new Error('font licence text not found');
  return `${heads.join('\n\n')}\n\n${body.trimEnd()}\n`;
}

export async function fontFiles(): Promise<Map<string, Uint8Array | string>> {
  const files = new Map<string, Uint8Array | string>();
  for (const f of FONTS) {
    files.set(f.out, await toTrueType(await readFile(path.join(pkgDir(f.pkg), f.file))));
  }
  files.set('OFL.txt', await licenceText());
  return files;
}

export function atkinsonFonts(): Plugin {
  let cache: Promise<Map<string, Uint8Array | string>> | undefined;
  const load = () => (cache ??= fontFiles());
  return {
    name: 'zemora-fonts',
    async generateBundle() {
      for (const [name, source] of await load()) {
        this.emitFile({ type: 'asset', fileName: `fonts/${name}`, source });
      }
    },
    configureServer(server) {
      server.middlewares.use(async (req, res, next) => {
        const m = /^\/fonts\/([A-Za-z]+\.(?:ttf|txt))(?:\?.*)?$/.exec(req.url ?? '');
        const file = m && (await load()).get(m[1]);
        if (!file) return next();
        res.setHeader('Content-Type', m[1].endsWith('.ttf') ? 'font/ttf' : 'text/plain; charset=utf-8');
        res.end(file);
      });
    },
  };
}
