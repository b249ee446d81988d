// The one way the client talks to the shop program.

export const NO_ANSWER = 'Cannot reach the shop program. Make sure Zemora POS is still open.';

export class RequestError extends Error {
  readonly status: number;
  readonly code?: string;

  constructor(message: string, status: number, code?: string) {
    super(message);
    this.name = 'RequestError';
    this.status = status;
    this.code = code;
  }
}

let authLost: (() => void) | null = null;

// At most one handler: the root registers it to end the signed-in state.
export function setAuthLostHandler(fn: (() => void) | null): void {
  authLost = fn;
}

export type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';

function isRawBody(body: unknown): body is Blob | ArrayBuffer | ArrayBufferView {
  return (
    (typeof Blob !== 'undefined' && body instanceof Blob) ||
    body instanceof ArrayBuffer ||
    ArrayBuffer.isView(body)
  );
}

function errorText(data: unknown): string | undefined {
  if (data && typeof data === 'object' && 'error' in data) {
    const e = (data as { error: unknown }).error;
    if (typeof e === 'string' && e !== '') return e;
  }
  return undefined;
}

function errorCode(data: unknown): string | undefined {
  if (data && typeof data === 'object' && 'code' in data) {
    const c = (data as { code: unknown }).code;
    if (typeof c === 'string' && c !== '') return c;
  }
  return undefined;
}

// `signal` cancels the request: the program's answer is then neither read
// nor parsed, and the promise rejects.
export async function apiRequest<T = unknown>(
  method: Method,
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<T> {
  // The program refuses changes without this header; it keeps other sites'
  // pages from posting to the shop.
  const headers: Record<string, string> = { 'X-Zemora': '1' };
  let payload: BodyInit | undefined;
  if (body !== undefined) {
    if (isRawBody(body)) {
      headers['Content-Type'] = 'application/octet-stream';
      payload = body as BodyInit;
    } else {
      headers['Content-Type'] = 'application/json';
      payload = JSON.stringify(body);
    }
  }
  let res: Response;
  try {
    res = await fetch(`/api${path}`, { method, headers, body: payload, credentials: 'same-origin', signal });
  } catch {
    throw new RequestError(NO_ANSWER, 0);
  }
  let data: unknown = null;
  try {
    const text = await res.text();
    data = text === '' ? null : JSON.parse(text);
  } catch {
    data = null;
  }
  if (signal?.aborted) throw new RequestError(NO_ANSWER, 0);
  if (res.status < 200 || res.status > 299) {
    const code = errorCode(data);
    if (res.status === 401 && code === 'auth' && authLost) authLost();
    throw new RequestError(errorText(data) ?? `Something went wrong (error ${res.status}).`, res.status, code);
  }
  return data as T;
}

export const get = <T = unknown>(path: string, signal?: AbortSignal) => apiRequest<T>('GET', path, undefined, signal);
export const post = <T = unknown>(path: string, body?: unknown) => apiRequest<T>('POST', path, body ?? {});
export const put = <T = unknown>(path: string, body?: unknown) => apiRequest<T>('PUT', path, body);
export const del = <T = unknown>(path: string) => apiRequest<T>('DELETE', path);

export type QueryValue = string | number | boolean | null | undefined;

export function queryString(params: Record<string, QueryValue>): string {
  const pairs = Object.entries(params)
    .filter(([, v]) => v !== null && v !== undefined && v !== '')
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`);
  return pairs.length ? `?${pairs.join('&')}` : '';
}

export function errorMessage(err: unknown): string {
  if (err instanceof Error && err.message) return err.message;
  if (typeof err === 'string' && err) return err;
  return 'Something went wrong.';
}
