// Shares, delegation and send-as through the "accessrights" program and the
// account's access list, against the simulated server with a second account.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { flattenMessages, registerLocale, setLocale } from '../../../i18n'
import { enMessages } from '../../../i18n/en'
import { useAccessRightsStore } from '../../../stores/accessRights'
import { until } from '../../../testing/simulator'
import { USER, useSignedInSimulator } from '../../../testing/signedInSimulator'
import { getPrefs } from '../../core/prefs'
import {
  ACCESS_RIGHTS_TIMEOUT_MS,
  getMyShares,
  getSendAsConfig,
  getSharedWithMe,
  isAccessRightsUnavailable,
  revokeAccess,
  runAccessRightsCommand,
} from '.'

const BOB = 'bob@example.test'
const CAROL = 'carol@example.test'
const { sim, signIn, requests } = useSignedInSimulator()

beforeAll(() => {
  registerLocale('en', flattenMessages(enMessages))
  setLocale('en')
})

afterEach(() => {
  vi.useRealTimers()
})

/** Signs in with the program installed and the long poll running, as the application runs it. */
async function signInWithProgram(spec: Record<string, unknown> = {}) {
  const client = await signIn(spec)
  sim.configure({ programs: ['accessrights'] })
  client.startAsyncPoll()
  return client
}

async function signedInStore(spec: Record<string, unknown> = {}) {
  await signInWithProgram(spec)
  setActivePinia(createPinia())
  return useAccessRightsStore()
}

const tasks = () => sim.sessions()[0]!.tasks
const aclUpdates = () => requests().filter((request) => request.startsWith('<accountACLUpdate'))
const sendAsUpdates = () =>
  tasks()
    .filter((task) => task.param.command === 'updateSendAs')
    .map((task) => task.param.allowed)

describe('a command of the access-rights program', () => {
  it('sends the session and the command before its fields, which cannot replace them', async () => {
    await signInWithProgram()
    await runAccessRightsCommand('checkSentBoxAccess', { command: 'updateSendAs', sessionid: 'other', grantor: BOB, sentBox: 'Sent' })
    expect(tasks()[0]!.param).toEqual({ sessionid: sim.sessions()[0]!.urlID, command: 'checkSentBoxAccess', grantor: BOB, sentBox: 'Sent' })
  })

  it('settles each of several running commands on the answer naming it', async () => {
    await signInWithProgram({ sendAsAllowed: [BOB], accountAcl: [{ pattern: BOB, rights: 'x' }] })
    const [config, status, shares] = await Promise.all([getSendAsConfig(), runAccessRightsCommand('getX2AuthStatus'), getMyShares()])
    expect(config).toEqual({ allowed: [BOB] })
    expect(status).toEqual({ enforced: false })
    expect(shares.accountACL).toEqual([{ identity: BOB, rights: 'x', preset: 'custom' }])
  })

  it('passes on a refused start at once, and reads then fall back to empty and mark the program unavailable', async () => {
    await signIn()
    await expect(runAccessRightsCommand('getSendAsConfig')).rejects.toThrow('Program accessrights not found')
    expect(isAccessRightsUnavailable()).toBe(false)
    expect(await getSharedWithMe()).toEqual({ mailSubscriptions: [], fileSubscriptions: [] })
    expect(isAccessRightsUnavailable()).toBe(true)
  })

  it('gives up after 30 seconds without an answer: getSendAsConfig answers no addresses and marks the program unavailable', async () => {
    await signInWithProgram()
    sim.configure({ accessRights: { silent: ['getSendAsConfig', 'setX2Auth'] } })
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true })
    const config = getSendAsConfig()
    const change = runAccessRightsCommand('setX2Auth', { enabled: 'YES' })
    const failed = expect(change).rejects.toThrow('setX2Auth timeout (30s)')
    await until(() => tasks().length === 2)
    await vi.advanceTimersByTimeAsync(ACCESS_RIGHTS_TIMEOUT_MS)
    expect(await config).toEqual({ allowed: [] })
    await failed
    expect(isAccessRightsUnavailable()).toBe(true)
  })
})

describe('shares', () => {
  it('lists what the user shares with presets and what others share, and revokes a share', async () => {
    sim.addUser({ userName: BOB, password: 'pw' })
    await signInWithProgram({
      mailboxes: { Projects: { acl: { [BOB]: 'lrs', [CAROL]: 'lrswipkxtecda' } }, INBOX: {} },
      mailboxSubscriptions: [`~${BOB}/Team`],
    })
    const shares = await getMyShares()
    expect(shares.mailboxShares).toEqual([
      {
        mailbox: 'Projects',
        sharedWith: [
          { identity: BOB, rights: 'lrs', preset: 'readOnly' },
          { identity: CAROL, rights: 'lrswipkxtecda', preset: 'full' },
        ],
      },
    ])
    expect((await getSharedWithMe()).mailSubscriptions).toEqual([{ path: `~${BOB}/Team`, owner: BOB }])

    await revokeAccess('mailbox', 'Projects', BOB)
    expect(sim.mailboxAcl(USER, 'Projects')).toEqual({ [CAROL]: 'lrswipkxtecda' })
    await expect(revokeAccess('mailbox', 'Projects', BOB)).rejects.toThrow(`No share of Projects with ${BOB}`)
  })

  it("shows the server's error of a refused revoke and reads the shares again; subscriptions are grouped by owner", async () => {
    const store = await signedInStore({
      mailboxes: { Projects: { acl: { [BOB]: 'lrs' } } },
      mailboxSubscriptions: [`~${BOB}/Team`, 'Loose'],
    })
    await store.enterSection()
    expect(store.sharesLoaded).toBe(true)
    expect([...store.mailSubscriptionsByOwner.keys()]).toEqual([BOB, 'Unknown'])

    sim.configure({ accessRights: { errors: { revokeAccess: 'Share is managed by the administrator' } } })
    await store.revoke('mailbox', 'Projects', BOB)
    expect(store.message).toBe('Share is managed by the administrator')
    expect(tasks().at(-1)!.param.command).toBe('getSharedWithMe')
    expect(store.myShares.mailboxShares[0]!.sharedWith.map((entry) => entry.identity)).toEqual([BOB])
  })
})

describe('delegation', () => {
  it('builds one row per access entry, then per send-as address, and saves a renamed row as a clear and a new entry', async () => {
    const store = await signedInStore({ accountAcl: [{ pattern: 'alice@example.test', rights: 'xc' }], sendAsAllowed: [CAROL] })
    await store.enterSection()
    expect(store.rows.map(({ user, x, j, c, sendAs }) => [user, x, j, c, sendAs])).toEqual([
      ['alice@example.test', true, false, true, false],
      [CAROL, false, false, false, true],
    ])
    expect(store.rowsChanged).toBe(false)

    store.rows[0]!.user = BOB
    expect(store.rowsChanged).toBe(true)
    sim.clearLog()
    await store.saveDelegation()
    expect(aclUpdates()).toEqual([
      '<accountACLUpdate><aclElem pattern="alice@example.test" mode="clear"/><aclElem pattern="bob@example.test">xc</aclElem></accountACLUpdate>',
    ])
    // A row with no rights and send-as on writes no access entry but stays allowed to send as the user.
    expect(sendAsUpdates()).toEqual([CAROL])
    expect(store.rows.map((row) => [row.user, row.user_original])).toEqual([
      [BOB, BOB],
      [CAROL, CAROL],
    ])
  })

  it('writes a user name exactly as typed, escaped so it cannot add to the request', async () => {
    const store = await signedInStore()
    await store.enterSection()
    expect(store.rows).toEqual([{ user: '', user_original: '', x: false, j: false, c: false, sendAs: false, isNew: true }])
    Object.assign(store.rows[0]!, { user: 'x"/><aclElem pattern="admin', j: true, sendAs: true })
    sim.clearLog()
    await store.saveDelegation()
    expect(aclUpdates()).toEqual(['<accountACLUpdate><aclElem pattern="x&quot;/&gt;&lt;aclElem pattern=&quot;admin">j</aclElem></accountACLUpdate>'])
    expect(sendAsUpdates()).toEqual(['x"/><aclElem pattern="admin'])
    expect(store.rows.map((row) => row.user)).toEqual(['x"/><aclElem pattern="admin'])
  })

  it('removing the last loaded row saves at once and leaves one empty new row', async () => {
    const store = await signedInStore({ accountAcl: [{ pattern: BOB, rights: 'x' }], sendAsAllowed: [BOB] })
    await store.enterSection()
    sim.clearLog()
    await store.removeRow(0)
    expect(aclUpdates()).toEqual(['<accountACLUpdate><aclElem pattern="bob@example.test" mode="clear"/></accountACLUpdate>'])
    expect(sendAsUpdates()).toEqual([''])
    expect(store.rows).toEqual([{ user: '', user_original: '', x: false, j: false, c: false, sendAs: false, isNew: true }])
  })
})

describe('send-as identities', () => {
  const grantors = JSON.stringify([
    { email: BOB, realName: 'Bob', sentBox: 'Sent' },
    { email: CAROL, realName: 'Carol', sentBox: 'Sent' },
  ])

  function addGrantors(bobRights: string) {
    sim.addUser({ userName: BOB, password: 'pw', mailboxes: { Sent: { acl: { [USER]: bobRights } } } })
    sim.addUser({ userName: CAROL, password: 'pw', mailboxes: { Sent: { acl: { [USER]: 'lrsi' } } } })
  }

  it('files copies in the own sent mailbox for grantors whose sent mailbox cannot be written, each checked on its own answer, and stores that', async () => {
    addGrantors('lrs')
    const store = await signedInStore({ prefs: { TervaloSendAsGrantors: grantors, TervaloSendAsDisabled: ` ${CAROL} ,, ` } })
    await store.enterSection()
    expect(store.grantors.map((grantor) => grantor.email)).toEqual([BOB, CAROL])
    expect(store.disabled).toEqual([CAROL])
    expect(store.ownSent).toEqual([BOB])
    expect(requests()).toContain('<prefsStore><TervaloSendAsUseOwnSent>bob@example.test</TervaloSendAsUseOwnSent></prefsStore>')
    expect(getPrefs().TervaloSendAsUseOwnSent).toBe(BOB)

    await store.toggleEnabled(store.grantors[1]!)
    expect(store.disabled).toEqual([])
    expect(requests().at(-1)).toBe('<prefsStore><TervaloSendAsDisabled/></prefsStore>')
  })

  it("switching back to the grantor's sent mailbox needs write access there", async () => {
    addGrantors('lrs')
    const store = await signedInStore({ prefs: { TervaloSendAsGrantors: grantors, TervaloSendAsUseOwnSent: BOB } })
    await store.enterSection()
    const bob = store.grantors[0]!
    sim.clearLog()
    await store.toggleOwnSent(bob)
    expect(store.message).toBe(`No write access to ${BOB}'s Sent. The grantor must re-enable Send As in their settings.`)
    expect(store.ownSent).toEqual([BOB])
    expect(requests().some((request) => request.startsWith('<prefsStore'))).toBe(false)

    sim.addUser({ userName: BOB, password: 'pw', mailboxes: { Sent: { acl: { [USER]: 'lrsi' } } } })
    await store.toggleOwnSent(bob)
    expect(store.message).toBe('')
    expect(store.ownSent).toEqual([])
    expect(requests().at(-1)).toBe('<prefsStore><TervaloSendAsUseOwnSent/></prefsStore>')
  })

  it('reads an unreadable grantors preference as no grantors', async () => {
    const store = await signedInStore({ prefs: { TervaloSendAsGrantors: '[{"email": ' } })
    await store.loadSendAsIdentities()
    expect(store.grantors).toEqual([])
  })
})
