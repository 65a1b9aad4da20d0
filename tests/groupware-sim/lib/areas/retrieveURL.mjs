// HTTP requests the server makes for the page. The test decides every answer, or the
// simulated document bridge answers its own; nothing leaves the machine.
import { bridgeAnswer } from '../documentEditor.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('retrieveURL', ({ state }, request) => {
  const url = attr(request, 'url') ?? ''
  const body = request.children.find((child) => child.name === 'body')?.text ?? ''
  // A test's own answer first; else the document bridge answers its own URLs.
  const answer = state.config.urls.get(url) ?? bridgeAnswer(state, state.bridgeOrigin, url, body)
  if (!answer) throw new SimError(`Cannot retrieve ${url}`, 521)
  const base64 = Buffer.from(answer.body ?? '', 'utf8').toString('base64')
  return [
    el('retrievedURL', { responseCode: answer.responseCode ?? 200, responseText: answer.responseText ?? 'OK' }, [el('base64', {}, base64)]),
  ]
})
