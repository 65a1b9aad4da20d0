// Account settings beside the preferences: the mail rules, the account's own
// access-control list and the password.
import { registerRequest } from '../sync.mjs'
import { SimError, setPref } from '../state.mjs'
import { attr, el } from '../xml.mjs'

registerRequest('ruleList', ({ user }, request) => {
  const type = attr(request, 'type')
  return user.rules
    .filter((rule) => !type || (rule.type ?? 'mailIn') === type)
    .map((rule) => el('rule', { name: rule.name, priority: rule.priority ?? 5, comment: rule.comment || undefined }))
})

registerRequest('accountACLList', ({ user }) => [
  el('accountACL', {}, user.accountAcl.map(({ pattern, rights }) => el('aclElem', { pattern }, rights))),
])

// Changes the password, or with `recoveryEmail` and no new password stores the
// address used for password recovery; both need the current password.
registerRequest('passwordModify', ({ user }, request) => {
  const oldPassword = attr(request, 'oldPassword')
  const newPassword = attr(request, 'newPassword')
  const recoveryEmail = attr(request, 'recoveryEmail')
  if (oldPassword !== user.password) throw new SimError('Incorrect old password', 515)
  if (recoveryEmail !== null && newPassword === null) {
    setPref(user, 'RecoverPassword', el('RecoverPassword', {}, recoveryEmail))
    return
  }
  if (!newPassword) throw new SimError('The new password is empty', 512)
  user.password = newPassword
})
