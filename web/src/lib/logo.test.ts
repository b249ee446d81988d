import { describe, expect, it } from 'vitest';
import { checkLogoFile, logoUrl, receiptLogoUrl } from './logo';

describe('logo addresses', () => {
  it.each([
    [{ logo_version: '' }, undefined],
    [{}, undefined],
    [{ logo_version: 'm1x2 y' }, '/api/logo?v=m1x2%20y'],
  ])('logoUrl(%o) is %s', (s, want) => {
    expect(logoUrl(s)).toBe(want);
  });

  it.each([
    [{ logo_version: 'abc', receipt_logo: '1' }, '/api/logo?v=abc'],
    [{ logo_version: 'abc', receipt_logo: '0' }, undefined],
    [{ logo_version: '', receipt_logo: '1' }, undefined],
  ])('receiptLogoUrl(%o) is %s', (s, want) => {
    expect(receiptLogoUrl(s)).toBe(want);
  });
});

describe('checkLogoFile', () => {
  const png = (bytes = 10) => new File([new Uint8Array(bytes)], 'logo.png', { type: 'image/png' });
  const opens = (width: number, height: number) => async () => ({ width, height });
  const broken = async () => {
    throw new Error('bad');
  };

  it.each([
    [undefined, opens(200, 200), 'No file was chosen.'],
    [new File(['x'], 'a.gif', { type: 'image/gif' }), opens(200, 200), 'Use a PNG or JPG picture for the logo.'],
    [png(8 * 1024 * 1024 + 1), opens(200, 200), 'That picture is too big. Use a file smaller than 8 MB.'],
    [png(), opens(15, 400), 'That picture is too small. Use one at least 100 pixels wide.'],
    [png(), opens(400, 15), 'That picture is too small. Use one at least 100 pixels wide.'],
    [png(), broken, 'That picture could not be opened. Use a PNG or JPG file.'],
  ])('refuses %o', async (file, open, message) => {
    await expect(checkLogoFile(file, open)).rejects.toThrow(message);
  });

  it('accepts a 16 × 16 picture of exactly 8 MB and gives a preview address', async () => {
    const url = await checkLogoFile(png(8 * 1024 * 1024), opens(16, 16));
    expect(url).toMatch(/^blob:/);
  });

  it('accepts a JPEG', async () => {
    const jpg = new File(['x'], 'a.jpg', { type: 'image/jpeg' });
    await expect(checkLogoFile(jpg, opens(300, 100))).resolves.toMatch(/^blob:/);
  });
});
