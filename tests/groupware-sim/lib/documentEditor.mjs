// The document editor's side, on a second loopback port: the document bridge and a
// stand-in for the editor's page.
//
// The bridge: the page registers through the server's retrieveURL (answered here
// in-process by `bridgeAnswer`): "/register" {username, password} checks the
// account's password, opens a session for the user and answers a token;
// "/unregister" {token} forgets it and ends that session; "/convert-to-pdf" {html}
// answers a small PDF naming the page's title. The editor's WOPI requests reach the
// bridge at /wopi/files/<encoded path>[/contents]?access_token=T, and it forwards each
// to the server's WOPI script in the token's session over HTTP.
//
// The editor page /browser/dist/cool.html?WOPISrc=..&access_token=..&permission=..
// reads the file through WOPI into a text area and speaks the frame protocol:
// after Host_PostmessageReady it announces Document_Loaded, typing reports
// Doc_ModifiedStatus, and Action_Save writes through WOPI putfile and answers
// Action_Save_Resp. With `confirmSaves` false it still writes but never answers,
// as an editor that stalls would.
import { randomBytes } from 'node:crypto'
import { createServer } from 'node:http'
import { readBodyBytes } from './http.mjs'
import { createSession, endSession, findSession } from './state.mjs'

// Per configuration, so that a reset forgets tokens and modes with the rest.
const bridges = new WeakMap()

function bridgeOf(state) {
  let bridge = bridges.get(state.config)
  if (!bridge) {
    bridge = { tokens: new Map(), confirmSaves: true, registrations: [] }
    bridges.set(state.config, bridge)
  }
  return bridge
}

/** How the stand-in editor answers saves, and what the bridge was asked. */
export function configureDocumentEditor(state, { confirmSaves } = {}) {
  if (confirmSaves !== undefined) bridgeOf(state).confirmSaves = Boolean(confirmSaves)
}

export function describeDocumentEditor(state) {
  const bridge = bridgeOf(state)
  return { confirmSaves: bridge.confirmSaves, tokens: bridge.tokens.size, registrations: [...bridge.registrations] }
}

const json = (responseCode, value) => ({ responseCode, responseText: responseCode === 200 ? 'OK' : 'Error', body: JSON.stringify(value) })

function parseJson(text) {
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}

function escapePdfText(text) {
  return text.replace(/[\\()]/g, (c) => '\\' + c).replace(/[^\x20-\x7e]/g, '?')
}

/** A one-page PDF that shows one line of text. */
export function textPdf(line) {
  const stream = `BT /F1 14 Tf 40 780 Td (${escapePdfText(line)}) Tj ET`
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ]
  let pdf = '%PDF-1.4\n'
  const offsets = []
  objects.forEach((object, index) => {
    offsets.push(pdf.length)
    pdf += `${index + 1} 0 obj\n${object}\nendobj\n`
  })
  const xref = pdf.length
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`
  for (const offset of offsets) pdf += String(offset).padStart(10, '0') + ' 00000 n \n'
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`
  return Buffer.from(pdf, 'latin1')
}

/**
 * The bridge's answer to a request the server makes for the page ({url, method, contentType, body}),
 * or null when the URL is not the bridge's. Its three routes take JSON posted as JSON only.
 */
export function bridgeAnswer(state, bridgeOrigin, { url, method, contentType, body }) {
  if (!bridgeOrigin || !url.startsWith(bridgeOrigin + '/')) return null
  const bridge = bridgeOf(state)
  const path = url.slice(bridgeOrigin.length)
  if (!['/register', '/unregister', '/convert-to-pdf'].includes(path)) return json(404, { error: 'Not found' })
  if (method !== 'POST') return json(405, { error: 'Method not allowed' })
  if (contentType !== 'application/json') return json(415, { error: 'Unsupported content type' })
  const request = parseJson(body ?? '')
  if (path === '/register') {
    const user = state.users.get(request?.username ?? '')
    bridge.registrations.push({ username: request?.username ?? '' })
    if (!user || user.password !== request?.password) return json(401, { error: 'Invalid credentials' })
    const session = createSession(state, user)
    session.authenticated = true
    const token = randomBytes(16).toString('hex')
    bridge.tokens.set(token, { urlID: session.urlID })
    return json(200, { token })
  }
  if (path === '/unregister') {
    const entry = bridge.tokens.get(request?.token ?? '')
    if (entry) {
      bridge.tokens.delete(request.token)
      const session = findSession(state, entry.urlID)
      if (session) endSession(session)
    }
    return json(200, {})
  }
  // "/convert-to-pdf"
  if (typeof request?.html !== 'string') return json(400, { error: 'No HTML given' })
  const title = /<title>([^<]*)<\/title>/i.exec(request.html)?.[1] ?? 'Document'
  return json(200, { pdf: textPdf(title).toString('base64') })
}

async function forwardWopi(state, serverUrl, req, res, url) {
  const match = /^\/wopi\/files\/([^/]+)(\/contents)?$/.exec(url.pathname)
  const entry = bridgeOf(state).tokens.get(url.searchParams.get('access_token') ?? '')
  if (!match) return plain(res, 404, 'Not found')
  if (!entry) return plain(res, 401, 'Invalid access token')
  let file
  try {
    file = decodeURIComponent(match[1])
  } catch {
    return plain(res, 400, 'Bad path')
  }
  const action = !match[2] ? 'checkfileinfo' : req.method === 'POST' ? 'putfile' : 'getfile'
  const body = req.method === 'POST' ? await readBodyBytes(req) : undefined
  const target = `${serverUrl}/Session/${entry.urlID}/wopi.tvlq?file=${encodeURIComponent(file)}&action=${action}`
  const answer = await fetch(target, { method: req.method === 'POST' ? 'POST' : 'GET', body })
  res.writeHead(answer.status, { 'Content-Type': answer.headers.get('content-type') ?? 'application/octet-stream', 'Cache-Control': 'no-store' })
  res.end(Buffer.from(await answer.arrayBuffer()))
}

function plain(res, status, text) {
  res.writeHead(status, { 'Content-Type': 'text/plain' })
  res.end(text)
}

const EDITOR_PAGE = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Document editor</title>
<style>
body { margin: 0; font-family: system-ui, sans-serif; display: flex; flex-direction: column; height: 100vh; }
header { padding: 6px 10px; background: #2a5599; color: #fff; font-size: 13px; }
textarea { flex: 1; margin: 10px; font-size: 15px; padding: 8px; }
</style></head>
<body>
<header id="title">Loading</header>
<textarea id="text" aria-label="Document text" disabled></textarea>
<script>
const params = new URLSearchParams(location.search)
const source = params.get('WOPISrc')
const token = encodeURIComponent(params.get('access_token') || '')
const readOnly = params.get('permission') !== 'edit'
const text = document.getElementById('text')
let hostReady = false
let loaded = false
let announced = false
let modified = false

function post(id, values) {
  parent.postMessage(JSON.stringify({ MessageId: id, Values: values }), '*')
}

function announce() {
  if (!hostReady || !loaded || announced) return
  announced = true
  post('App_LoadingStatus', { Status: 'Document_Loaded' })
}

async function load() {
  const info = await (await fetch(source + '?access_token=' + token)).json()
  const answer = await fetch(source + '/contents?access_token=' + token)
  text.value = answer.ok ? await answer.text() : ''
  document.getElementById('title').textContent = info.BaseFileName + (readOnly || !info.UserCanWrite ? ' (read-only)' : '')
  text.disabled = readOnly || !info.UserCanWrite
  loaded = true
  announce()
}

async function save() {
  const mode = await (await fetch('/editor-mode')).json()
  const answer = await fetch(source + '/contents?access_token=' + token, { method: 'POST', body: text.value })
  if (!mode.confirmSaves) return
  post('Action_Save_Resp', { success: answer.ok })
  if (answer.ok) {
    modified = false
    post('Doc_ModifiedStatus', { Modified: false })
  }
}

text.addEventListener('input', () => {
  if (modified) return
  modified = true
  post('Doc_ModifiedStatus', { Modified: true })
})

window.addEventListener('message', (event) => {
  if (event.source !== parent) return
  let message
  try { message = JSON.parse(event.data) } catch { return }
  if (message.MessageId === 'Host_PostmessageReady') { hostReady = true; announce() }
  if (message.MessageId === 'Action_Save' && !readOnly) save()
})

load()
</script>
</body></html>`

/** The editor's server; `serverUrl()` answers the groupware server's own address. */
export function createDocumentEditor(state, serverUrl) {
  let server = null
  const editor = {
    url: '',
    async start(host) {
      server = createServer((req, res) => {
        const url = new URL(req.url, 'http://editor')
        let handled
        if (req.method === 'GET' && url.pathname === '/browser/dist/cool.html') {
          res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' })
          handled = Promise.resolve(res.end(EDITOR_PAGE))
        } else if (req.method === 'GET' && url.pathname === '/editor-mode') {
          res.writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' })
          handled = Promise.resolve(res.end(JSON.stringify({ confirmSaves: bridgeOf(state).confirmSaves })))
        } else {
          handled = forwardWopi(state, serverUrl(), req, res, url)
        }
        handled.catch((error) => {
          if (!res.headersSent) plain(res, 500, `editor fault: ${error.message}`)
          else res.destroy()
        })
      })
      server.keepAliveTimeout = 0
      await new Promise((done, fail) => {
        server.once('error', fail)
        server.listen(0, host, done)
      })
      editor.url = `http://${host}:${server.address().port}`
      return editor.url
    },
    async stop() {
      if (!server) return
      server.closeAllConnections()
      await new Promise((done) => server.close(done))
      server = null
    },
  }
  return editor
}
