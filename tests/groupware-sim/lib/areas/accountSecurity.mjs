// The account's security requests beside the password: changing the account's
// own access-control list (delegation rights "x", "j", "c"; an element with
// mode "clear" removes its pattern) and the server script "totp", whose op
// "genQRCode" makes and stores a new second-factor secret (the preference
// TOTP) and answers its QR image.
import { newTotpSecret } from '../totp.mjs'
import { registerRequest } from '../sync.mjs'
import { SimError, setPref } from '../state.mjs'
import { attr, el } from '../xml.mjs'
import { QR_STAND_IN_PNG } from '../qrStandIn.mjs'

const ACCOUNT_RIGHTS = 'xjc'

registerRequest('accountACLUpdate', ({ user }, request) => {
  const changes = request.children.filter((child) => child.name === 'aclElem')
  for (const change of changes) {
    if (!attr(change, 'pattern')) throw new SimError('Parameter pattern is missing', 512)
    if (attr(change, 'mode') !== 'clear' && [...change.text].some((letter) => !ACCOUNT_RIGHTS.includes(letter))) {
      throw new SimError(`Invalid access rights: ${change.text}`, 512)
    }
  }
  for (const change of changes) {
    const pattern = attr(change, 'pattern')
    const kept = user.accountAcl.filter((entry) => entry.pattern !== pattern)
    user.accountAcl = attr(change, 'mode') === 'clear' ? kept : [...kept, { pattern, rights: change.text }]
  }
})

registerRequest('runScript', ({ user }, request) => {
  const fileName = attr(request, 'fileName')
  const op = request.children.find((child) => child.name === 'subKey' && attr(child, 'key') === 'op')?.text
  if (fileName !== 'totp') throw new SimError(`Script ${fileName} not found`, 520)
  if (op !== 'genQRCode') throw new SimError(`Unknown op ${op}`, 512)
  const secret = newTotpSecret()
  user.totpSecret = secret
  setPref(user, 'TOTP', el('TOTP', {}, secret))
  return [el('scriptResult', {}, [el('base64', {}, QR_STAND_IN_PNG)])]
})
