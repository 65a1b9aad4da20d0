// The security headers the server's page entry adds to the application's page: what
// the page may load, connect to and frame. The document editor's origin is the
// simulator's second port; a script CDN is not used here.
export function entryHeaders(editorOrigin) {
  const policy = [
    "default-src 'self'",
    "script-src 'self' 'wasm-unsafe-eval'",
    "style-src 'self' 'unsafe-inline'",
    `connect-src 'self' wss: ws: ${editorOrigin}`,
    "img-src 'self' data: blob:",
    `frame-src https: http://localhost:9980 ${editorOrigin}`,
    "font-src 'self' data:",
    "object-src 'none'",
    "base-uri 'self'",
    "form-action 'self'",
  ]
  return {
    'Content-Security-Policy': policy.join('; '),
    'Referrer-Policy': 'strict-origin-when-cross-origin',
    'Permissions-Policy': 'camera=(), microphone=(), geolocation=()',
  }
}
