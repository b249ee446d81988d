export type Settings = Record<string, string>;

export function logoUrl(settings: Settings | null | undefined): string | undefined {
  const v = settings?.logo_version;
  return v ? `/api/logo?v=${encodeURIComponent(v)}` : undefined;
}

export function receiptLogoUrl(settings: Settings | null | undefined): string | undefined {
  return settings?.receipt_logo === '1' ? logoUrl(settings) : undefined;
}

let cached: { version: string; data: Promise<string | undefined> } | undefined;

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result));
    r.onerror = () => reject(r.error);
    r.readAsDataURL(blob);
  });
}

async function fetchLogoData(url: string): Promise<string | undefined> {
  try {
    const res = await fetch(url, { credentials: 'same-origin' });
    if (!res.ok) return undefined;
    return await readAsDataUrl(await res.blob());
  } catch {
    return undefined;
  }
}

// The receipt logo as a data URL for printed pages; one cached entry per logo
// version, and any failure simply prints without a logo.
export function receiptLogoData(settings: Settings | null | undefined): Promise<string | undefined> {
  const url = receiptLogoUrl(settings);
  if (!url) return Promise.resolve(undefined);
  const version = settings!.logo_version;
  if (cached?.version !== version) {
    const entry = { version, data: fetchLogoData(url) };
    cached = entry;
    // A failed fetch is not kept, so the next print tries again.
    void entry.data.then((d) => {
      if (d === undefined && cached === entry) cached = undefined;
    });
  }
  return cached.data;
}

export const LOGO_MAX_BYTES = 8 * 1024 * 1024;
export const LOGO_MIN_SIDE = 16;

export interface PictureSize {
  width: number;
  height: number;
}

function openPicture(url: string): Promise<PictureSize> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => reject(new Error('not a picture'));
    img.src = url;
  });
}

export class LogoFileError extends Error {}

// Checks a chosen picture before upload; gives a local preview address.
export async function checkLogoFile(
  file: File | null | undefined,
  open: (url: string) => Promise<PictureSize> = openPicture,
): Promise<string> {
  if (!file) throw new LogoFileError('No file was chosen.');
  if (file.type !== 'image/png' && file.type !== 'image/jpeg') {
    throw new LogoFileError('Use a PNG or JPG picture for the logo.');
  }
  if (file.size > LOGO_MAX_BYTES) throw new LogoFileError('That picture is too big. Use a file smaller than 8 MB.');
  const url = URL.createObjectURL(file);
  let size: PictureSize;
  try {
    size = await open(url);
  } catch {
    URL.revokeObjectURL(url);
    throw new LogoFileError('That picture could not be opened. Use a PNG or JPG file.');
  }
  if (size.width < LOGO_MIN_SIDE || size.height < LOGO_MIN_SIDE) {
    URL.revokeObjectURL(url);
    throw new LogoFileError('That picture is too small. Use one at least 100 pixels wide.');
  }
  return url;
}
