// Small HTTP helpers shared by the areas: CORS for the desktop origin, bodies, answers.

export const DESKTOP_ORIGINS = new Set(['tervalo://localhost'])

export function corsHeaders(req) {
  const origin = req.headers.origin
  if (!origin || !DESKTOP_ORIGINS.has(origin)) return {}
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Credentials': 'true',
    Vary: 'Origin',
  }
}

export function answerPreflight(req, res) {
  res.writeHead(204, {
    ...corsHeaders(req),
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': req.headers['access-control-request-headers'] || 'Content-Type',
    'Access-Control-Max-Age': '600',
  })
  res.end()
}

/** The request body as bytes; uploads need them unchanged. */
export function readBodyBytes(req, limit = 10 * 1024 * 1024) {
  return new Promise((resolve, reject) => {
    const chunks = []
    let size = 0
    req.on('data', (chunk) => {
      size += chunk.length
      if (size > limit) {
        reject(new Error('request body too large'))
        req.destroy()
        return
      }
      chunks.push(chunk)
    })
    req.on('end', () => resolve(Buffer.concat(chunks)))
    req.on('error', reject)
  })
}

export async function readBody(req, limit) {
  return (await readBodyBytes(req, limit)).toString('utf8')
}

export function send(req, res, status, body, contentType = 'text/xml; charset=utf-8', extraHeaders = {}) {
  res.writeHead(status, { 'Content-Type': contentType, 'Cache-Control': 'no-store', ...corsHeaders(req), ...extraHeaders })
  res.end(body)
}

export function sendJson(req, res, status, value) {
  send(req, res, status, JSON.stringify(value), 'application/json')
}

/** Cuts the connection without an answer, as a failing network would. */
export function drop(res) {
  res.socket?.destroy()
}
