// HTTP requests the server makes for the page. The test decides every answer,
// so nothing leaves the machine.
import { registerRequest } from '../sync.mjs'
import { SimError } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('retrieveURL', ({ state }, request) => {
  const url = attr(request, 'url') ?? ''
  const answer = state.config.urls.get(url)
  if (!answer) throw new SimError(`Cannot retrieve ${url}`, 521)
  const base64 = Buffer.from(answer.body ?? '', 'utf8').toString('base64')
  return [
    el('retrievedURL', { responseCode: answer.responseCode ?? 200, responseText: answer.responseText ?? 'OK' }, [el('base64', {}, base64)]),
  ]
})
