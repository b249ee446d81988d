import { describe, expect, it } from 'vitest';
import { fontFiles } from './fonts-plugin.ts';

// The weight axis of a variable TrueType font: [tag, min, default, max].
function weightAxis(ttf: Uint8Array): [string, number, number, number] | undefined {
  const v = new DataView(ttf.buffer, ttf.byteOffset, ttf.byteLength);
  const tables = v.getUint16(4);
  for (let i = 0; i < tables; i++) {
    const rec = 12 + i * 16;
    const tag = String.fromCharCode(...ttf.subarray(rec, rec + 4));
    if (tag !== 'fvar') continue;
    const off = v.getUint32(rec + 8);
    const axis = off + v.getUint16(off + 4);
    return [
      String.fromCharCode(...ttf.subarray(axis, axis + 4)),
      v.getInt32(axis + 4) / 65536,
      v.getInt32(axis + 8) / 65536,
      v.getInt32(axis + 12) / 65536,
    ];
  }
  return undefined;
}

describe('font files', async () => {
  const files = await fontFiles();

  it.each([['AtkinsonNext.ttf'], ['AtkinsonMono.ttf']])('%s is a TrueType font covering weights 200 to 800', (name) => {
    const ttf = files.get(name) as Uint8Array;
    expect(new DataView(ttf.buffer, ttf.byteOffset).getUint32(0)).toBe(0x00010000);
    const axis = weightAxis(ttf)!;
    expect(axis[0]).toBe('wght');
    expect(axis[1]).toBeLessThanOrEqual(200);
    expect(axis[3]).toBeGreaterThanOrEqual(800);
  });

  it('keeps the two fonts apart', () => {
    expect(Buffer.from(files.get('AtkinsonNext.ttf') as Uint8Array).equals(Buffer.from(files.get('AtkinsonMono.ttf') as Uint8Array))).toBe(false);
  });

  it('brings the licence with both copyright lines', () => {
    const ofl = files.get('OFL.txt') as string;
    expect(ofl).toContain('SIL OPEN FONT LICENSE Version 1.1');
    expect(ofl).toContain('Atkinson Hyperlegible Next Project Authors');
    expect(ofl).toContain('Atkinson Hyperlegible Mono Project Authors');
  });
});
