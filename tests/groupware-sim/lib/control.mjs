// The test control API under /__sim/: tests running in another process (a
// browser test, the desktop smoke test) set up accounts, events and faults.
//
//   POST   /__sim/reset                      forget everything
//   POST   /__sim/users          {userName, password, realName?, x2auth?, totpSecret?, prefs?, lockedPrefs?, status?, im?, ...}
//   POST   /__sim/events         {user | session, xml, seq?}
//   POST   /__sim/config         {pollMaxWaitMs?, programs?, urls?, pollFaults?, syncFaults?, requestFaults?, mailIndex?, search?, filesIndex?, mailboxSync?, accessRights?, directory?}
//                                 requestFaults: [{request, attrs?, skip?, errorText, errorNum?}]
//   POST   /__sim/files          {user, path, base64}  a file for downloads
//   POST   /__sim/storage        {user, dirs?, quota?, acl?, accessPwd?, uploads?: {id: base64}}  a user's file storage
//   GET    /__sim/storage?user=U          {dirs, files, attributes} of a user's file storage (null when no user)
//   POST   /__sim/skinFiles      {skin, name, base64}  a skin file (document template)
//   POST   /__sim/messages       {user, mailbox, messages, uidValidity?} → {uids}
//   POST   /__sim/flags          {user, mailbox, uid, flags} → {ok: the message exists}
//   POST   /__sim/expunge        {user, mailbox, uids}
//   POST   /__sim/contacts       {user, mailbox, contacts?, remove?}  contacts index rows → {uids}
//   GET    /__sim/mailbox?user=U&path=P   a mailbox's state ({} when missing)
//   GET    /__sim/redirects?user=U        the redirects the user asked for
//   GET    /__sim/acl?user=U&path=P       a mailbox's access-control list {pattern: rights}
//   POST   /__sim/acl            {user, path, pattern, rights}  sets one entry as the owner would ("" removes it)
//   GET    /__sim/subscriptions?user=U    {mailboxes, files} the user subscribed to
//   GET    /__sim/submitted?user=U        the messages the user submitted [{to, subject, xml, attachments, targetMailbox}]
//   GET    /__sim/retrievals?user=U       the HTTP requests the server made for the user [{url, timeout, method, contentType, body, headers}]
//   GET    /__sim/im?user=U               the user's roster, pending requests, presence and sent messages
//   POST   /__sim/sessions/<id>/end {status?}
//   GET    /__sim/sessions       the sessions as JSON
//   GET    /__sim/log            every request received, DELETE clears it
//   GET    /__sim/totp?secret=S  the current TOTP code of a secret
//   GET    /__sim/documentEditor          {url, confirmSaves, tokens, registrations} of the editor and its bridge
//   POST   /__sim/documentEditor {confirmSaves}  whether the stand-in editor answers saves
import { readBody, sendJson } from './http.mjs'

export async function handleControl(sim, req, res, pathname, query) {
  const route = `${req.method} ${pathname}`
  const json = async () => {
    const text = await readBody(req)
    return text ? JSON.parse(text) : {}
  }
  try {
    if (route === 'POST /__sim/reset') {
      sim.reset()
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'POST /__sim/users') {
      const user = sim.addUser(await json())
      return sendJson(req, res, 200, { ok: true, userName: user.userName })
    }
    if (route === 'POST /__sim/events') {
      return sendJson(req, res, 200, { ok: true, delivered: sim.queueEvent(await json()) })
    }
    if (route === 'POST /__sim/config') {
      sim.configure(await json())
      return sendJson(req, res, 200, { ok: true })
    }
    const end = /^POST \/__sim\/sessions\/([^/]+)\/end$/.exec(route)
    if (end) {
      const body = await json()
      return sendJson(req, res, 200, { ok: sim.endSession(end[1], body.status ?? 404) })
    }
    if (route === 'GET /__sim/documentEditor') return sendJson(req, res, 200, sim.documentEditor())
    if (route === 'POST /__sim/documentEditor') {
      sim.configureDocumentEditor(await json())
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'POST /__sim/files') {
      const { user, path, base64 } = await json()
      sim.putFile(user, path, Buffer.from(base64 ?? '', 'base64'))
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'POST /__sim/messages') {
      const { user, mailbox, messages, uidValidity } = await json()
      return sendJson(req, res, 200, { ok: true, uids: sim.addMessages(user, mailbox, messages, { uidValidity }) })
    }
    if (route === 'POST /__sim/flags') {
      const { user, mailbox, uid, flags } = await json()
      return sendJson(req, res, 200, { ok: sim.setFlags(user, mailbox, uid, flags ?? []) })
    }
    if (route === 'POST /__sim/expunge') {
      const { user, mailbox, uids } = await json()
      sim.expunge(user, mailbox, uids ?? [])
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'POST /__sim/contacts') {
      const { user, mailbox, contacts, remove } = await json()
      if (remove) sim.removeContacts(user, mailbox, remove)
      return sendJson(req, res, 200, { ok: true, uids: sim.putContacts(user, mailbox, contacts ?? []) })
    }
    if (route === 'GET /__sim/mailbox') {
      return sendJson(req, res, 200, sim.mailbox(query.get('user') ?? '', query.get('path') ?? '') ?? {})
    }
    if (route === 'GET /__sim/redirects') return sendJson(req, res, 200, sim.redirects(query.get('user') ?? ''))
    if (route === 'POST /__sim/acl') {
      const { user, path, pattern, rights } = await json()
      return sendJson(req, res, 200, { ok: sim.setMailboxAcl(user, path, pattern, rights) })
    }
    if (route === 'GET /__sim/acl') return sendJson(req, res, 200, sim.mailboxAcl(query.get('user') ?? '', query.get('path') ?? '') ?? {})
    if (route === 'GET /__sim/subscriptions') return sendJson(req, res, 200, sim.subscriptions(query.get('user') ?? ''))
    if (route === 'POST /__sim/storage') {
      const { user, uploads = {}, ...spec } = await json()
      const bytes = Object.fromEntries(Object.entries(uploads).map(([id, base64]) => [id, Buffer.from(base64, 'base64')]))
      sim.configureStorage(user, { ...spec, uploads: bytes })
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'GET /__sim/storage') return sendJson(req, res, 200, sim.storage(query.get('user') ?? ''))
    if (route === 'POST /__sim/skinFiles') {
      const { skin, name, base64 } = await json()
      sim.putSkinFile(skin, name, Buffer.from(base64 ?? '', 'base64'))
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'GET /__sim/im') return sendJson(req, res, 200, sim.im(query.get('user') ?? ''))
    if (route === 'GET /__sim/smimePfx') return sendJson(req, res, 200, { base64: sim.smimePfx(query.get('address') ?? '', query.get('password') ?? '') })
    if (route === 'GET /__sim/smime') return sendJson(req, res, 200, sim.smimeState(query.get('user') ?? ''))
    if (route === 'GET /__sim/retrievals') return sendJson(req, res, 200, sim.retrievals(query.get('user') ?? ''))
    if (route === 'GET /__sim/submitted') return sendJson(req, res, 200, sim.submitted(query.get('user') ?? ''))
    if (route === 'GET /__sim/sessions') return sendJson(req, res, 200, sim.sessions())
    if (route === 'GET /__sim/log') return sendJson(req, res, 200, sim.log)
    if (route === 'DELETE /__sim/log') {
      sim.clearLog()
      return sendJson(req, res, 200, { ok: true })
    }
    if (route === 'GET /__sim/totp') return sendJson(req, res, 200, { code: sim.totp(query.get('secret') ?? '') })
    return sendJson(req, res, 404, { error: `no control route ${route}` })
  } catch (error) {
    return sendJson(req, res, 400, { error: error.message })
  }
}
