// HTTP requests the server makes for the page. The test decides every answer, or the
// simulated document bridge answers its own; nothing leaves the machine.
//
// The request: `url` (an absolute http or https address), `timeout` (whole seconds, when given),
// `method`, `Content-Type` and `Content-Subtype` (the two halves of the body's media type), and as
// content an optional <body> with the text to send and <supplFields> with one <field name> per
// header. The server refuses a request it could not make; what it made is kept per account, so a
// test sees what the page asked the server to send.
import { bridgeAnswer } from '../documentEditor.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

const retrievals = new WeakMap()

/** The requests the server made for a user: [{url, timeout, method, contentType, body, headers}]. */
export function retrievalsOf(user) {
  return retrievals.get(user) ?? []
}

function absoluteUrl(text) {
  if (!text) throw new SimError('Parameter url is missing', 512)
  let parsed
  try {
    parsed = new URL(text)
  } catch {
    throw new SimError(`Invalid URL ${text}`, 512)
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') throw new SimError(`Invalid URL ${text}`, 512)
  return text
}

function timeoutOf(request) {
  const text = attr(request, 'timeout')
  if (text === null) return null
  if (!/^[1-9][0-9]*$/.test(text)) throw new SimError(`Invalid timeout ${text}`, 512)
  return Number(text)
}

function mediaTypeOf(request) {
  const type = attr(request, 'Content-Type')
  const subtype = attr(request, 'Content-Subtype')
  if (subtype !== null && !type) throw new SimError('Parameter Content-Type is missing', 512)
  if (!type) return null
  return `${type}/${subtype || 'octet-stream'}`.toLowerCase()
}

function headersOf(request) {
  const fields = request.children.find((child) => child.name === 'supplFields')?.children ?? []
  return fields
    .filter((field) => field.name === 'field')
    .map((field) => {
      const name = attr(field, 'name')
      if (!name) throw new SimError('Header field without a name', 512)
      return [name, field.text]
    })
}

registerRequest('retrieveURL', ({ state, user }, request) => {
  const url = absoluteUrl(attr(request, 'url'))
  const bodyElement = request.children.find((child) => child.name === 'body')
  const sent = {
    url,
    timeout: timeoutOf(request),
    // With a body the server posts it; without one it fetches.
    method: (attr(request, 'method') ?? (bodyElement ? 'POST' : 'GET')).toUpperCase(),
    contentType: mediaTypeOf(request),
    body: bodyElement?.text ?? null,
    headers: Object.fromEntries(headersOf(request)),
  }
  retrievals.set(user, [...retrievalsOf(user), sent])
  // A test's own answer first; else the document bridge answers its own URLs.
  const answer = state.config.urls.get(url) ?? bridgeAnswer(state, state.bridgeOrigin, sent)
  if (!answer) throw new SimError(`Cannot retrieve ${url}`, 521)
  const base64 = Buffer.from(answer.body ?? '', 'utf8').toString('base64')
  return [
    el('retrievedURL', { responseCode: answer.responseCode ?? 200, responseText: answer.responseText ?? 'OK' }, [el('base64', {}, base64)]),
  ]
})
