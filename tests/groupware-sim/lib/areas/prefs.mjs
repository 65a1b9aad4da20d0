// Account preferences: prefsRead answers all of them, or the one its `name`
// attribute (or <name> element) asks for (an empty answer when the account has none of that name);
// prefsStore replaces the ones it carries, all or none: one the administrator
// locked for the account refuses the whole request.
import { registerRequest } from '../sync.mjs'
import { SimError, setPref } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('prefsRead', ({ user }, request) => {
  const name = attr(request, 'name') ?? request.children.find((child) => child.name === 'name')?.text ?? null
  if (name === null) return [el('prefs', {}, [...user.prefs.values()])]
  const pref = user.prefs.get(name)
  return [el('prefs', {}, pref ? [pref] : [])]
})

registerRequest('prefsStore', ({ user }, request) => {
  const locked = request.children.find((element) => user.lockedPrefs.has(element.name))
  if (locked) throw new SimError(`The preference ${locked.name} is locked by the administrator`, 403)
  for (const element of request.children) {
    setPref(user, element.name, element)
    // The TOTP preference is the secret login checks; storing it empty removes the second factor.
    if (element.name === 'TOTP') user.totpSecret = element.text || null
  }
})
