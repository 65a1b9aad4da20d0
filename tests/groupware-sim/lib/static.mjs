// Serves the built web application on the same origin, for browser tests.
import { readFile, stat } from 'node:fs/promises'
import { extname, join, normalize, sep } from 'node:path'
import { send } from './http.mjs'

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.ts': 'text/plain; charset=utf-8',
}

/** `pageHeaders`: added to the application's page (index.html) only. */
export async function serveStatic(distDir, req, res, pathname, pageHeaders = {}) {
  let relative
  try {
    relative = decodeURIComponent(pathname)
  } catch {
    return send(req, res, 400, 'Bad path', 'text/plain')
  }
  if (relative === '/' || relative === '') relative = '/index.html'
  const root = normalize(distDir + sep)
  const file = normalize(join(root, relative))
  if (!file.startsWith(root) || relative.includes('\0')) return send(req, res, 404, 'Not found', 'text/plain')
  try {
    if (!(await stat(file)).isFile()) throw new Error('not a file')
    const body = await readFile(file)
    send(req, res, 200, body, TYPES[extname(file)] ?? 'application/octet-stream', relative === '/index.html' ? pageHeaders : {})
  } catch {
    send(req, res, 404, 'Not found', 'text/plain')
  }
}
