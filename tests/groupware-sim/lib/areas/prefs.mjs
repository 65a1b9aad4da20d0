// Account preferences: prefsRead answers all, prefsStore replaces the ones it carries.
import { registerRequest } from '../sync.mjs'
import { setPref } from '../state.mjs'
import { el } from '../xml.mjs'

registerRequest('prefsRead', ({ user }) => [el('prefs', {}, [...user.prefs.values()])])

registerRequest('prefsStore', ({ user }, request) => {
  for (const element of request.children) setPref(user, element.name, element)
})
