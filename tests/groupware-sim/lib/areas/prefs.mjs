// Account preferences: prefsRead answers all of them, or the one its `name`
// attribute (or <name> element) asks for (an empty answer when the account has none of that name);
// prefsStore replaces the ones it carries.
import { registerRequest } from '../sync.mjs'
import { setPref } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('prefsRead', ({ user }, request) => {
  const name = attr(request, 'name') ?? request.children.find((child) => child.name === 'name')?.text ?? null
  if (name === null) return [el('prefs', {}, [...user.prefs.values()])]
  const pref = user.prefs.get(name)
  return [el('prefs', {}, pref ? [pref] : [])]
})

registerRequest('prefsStore', ({ user }, request) => {
  for (const element of request.children) {
    setPref(user, element.name, element)
    // The TOTP preference is the secret login checks; storing it empty removes the second factor.
    if (element.name === 'TOTP') user.totpSecret = element.text || null
  }
})
