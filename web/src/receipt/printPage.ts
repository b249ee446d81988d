const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

// The program's pages forbid inline style elements, and a frame written by
// the page inherits that rule; the page's styles are therefore handed to the
// frame as a constructed style sheet instead of a <style> element.
function writeFrame(frame: HTMLIFrameElement, html: string): Document {
  // Taken out as text: even parsing a <style> element here counts as a
  // blocked inline style. Page texts escape "<", so only our own tags match.
  const css: string[] = [];
  const rest = html.replace(/<style>([\s\S]*?)<\/style>/g, (_, text: string) => {
    css.push(text);
    return '';
  });
  const doc = frame.contentDocument!;
  doc.open();
  doc.write(rest);
  doc.close();
  const win = frame.contentWindow as (Window & typeof globalThis) | null;
  if (win && 'adoptedStyleSheets' in doc) {
    const sheet = new win.CSSStyleSheet();
    sheet.replaceSync(css.join('\n'));
    doc.adoptedStyleSheets = [sheet];
  }
  return doc;
}

// Thermal paper is a roll: the page is as long as its content.
function fitPageLength(frame: HTMLIFrameElement, doc: Document): void {
  const root = doc.documentElement;
  const width = Number(root.dataset.paperWidth);
  const [my] = (root.dataset.paperMargin ?? '0 0').split(' ').map(Number);
  const win = frame.contentWindow as (Window & typeof globalThis) | null;
  if (!width || !win || !('adoptedStyleSheets' in doc)) return;
  const contentMm = (root.scrollHeight * 25.4) / 96;
  const sheet = new win.CSSStyleSheet();
  sheet.replaceSync(`@page{size:${width}mm ${Math.ceil(contentMm + 2 * (my || 0) + 1)}mm}`);
  doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, sheet];
}

function giveFocusBack(frame: HTMLIFrameElement, back: HTMLElement | null): void {
  const now = document.activeElement;
  if (now !== frame && now !== document.body && now !== null) return;
  if (back && back !== frame && back !== document.body && back.isConnected) back.focus({ preventScroll: true });
  else if (now === frame) frame.blur();
}

export async function printPage(html: string): Promise<void> {
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: 'fixed',
    right: '0',
    bottom: '0',
    width: '0',
    height: '0',
    border: '0',
    opacity: '0',
    pointerEvents: 'none',
  });
  document.body.appendChild(frame);
  try {
    const doc = writeFrame(frame, html);
    // Lay the page out once so that its fonts start loading before we wait.
    void doc.documentElement.offsetHeight;
    await Promise.race([doc.fonts?.ready ?? Promise.resolve(), wait(1200)]);
    await wait(50);
    fitPageLength(frame, doc);
    // The frame needs the focus to print, but keys typed after the print
    // dialog closes belong to the page (the first Enter is "Next customer").
    const back = document.activeElement as HTMLElement | null;
    try {
      frame.contentWindow?.focus();
      frame.contentWindow?.print();
    } catch {
      // the user may cancel, or the view may refuse; the sale still counts as printed
    } finally {
      giveFocusBack(frame, back);
    }
    await wait(1000);
  } finally {
    frame.remove();
  }
}
