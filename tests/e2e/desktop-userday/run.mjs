#!/usr/bin/env node
// Desktop user's-day test: a person works through a day of mail in the real window, at the
// window's own size, with screenshots at 1024 and 1920 px along the way. In the groupware
// account: read new mail, reply to all, forward a message with its attachment, write a new
// message with a Cc and a file from the computer, save it as a draft, reopen the draft and send
// it, find the sent messages, move a message by dragging it onto a mailbox, star one and delete
// one. In an IMAP account of a private Dovecot: read its mail and reply through its SMTP server.
// Then sign out and in again. The page cannot be read from outside: the simulated server's
// state, the SMTP peer's spool, the program's log and the screenshots show what happened.
// Needs an X server, a Secret Service and a started Dovecot (run.sh provides them).
// Usage: node run.mjs BUILD_DIR WORK_DIR
import { execFileSync, spawn } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import {
  dovecotPeer, keys, programProfile, runSuite, signIn, SIM_REAL_NAME, SIM_USER, startProgram, startSimulator, typeText, until, waitFor,
} from '../lib/desktopWindow.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const smtpPeerScript = path.join(here, '../../peers/smtp/smtp-peer.py')

// Places in the 1400 x 900 window. The mail view: the mailbox tree, the list's first two rows,
// the reading pane's actions. The composer (a box centred in the page): its fields, the attach
// menu's first entry, the footer's buttons and the header's close button.
const AT = {
  inbox: { x: 335, y: 50 },
  drafts: { x: 335, y: 78 },
  projects: { x: 342, y: 162 },
  projectsRow: { x: 270, y: 152, width: 160, height: 20 },
  firstRow: { x: 719, y: 155 },
  secondRow: { x: 719, y: 202 },
  // The sender and subject of the first row, in its one-line and its two-line layout.
  firstRowText: { x: 505, y: 135, width: 200, height: 35 },
  starMessage: { x: 1246, y: 20 },
  reply: { x: 957, y: 20 },
  replyAll: { x: 1048, y: 20 },
  forward: { x: 1145, y: 20 },
  editDraft: { x: 972, y: 21 },
  deleteMessage: { x: 1307, y: 20 },
  readingPane: { x: 930, y: 80, width: 440, height: 200 },
  to: { x: 612, y: 211 },
  ccButton: { x: 984, y: 210 },
  cc: { x: 612, y: 256 },
  subject: { x: 700, y: 300 },
  editor: { x: 700, y: 500 },
  replyEditor: { x: 700, y: 480 },
  attach: { x: 374, y: 785 },
  fromComputer: { x: 398, y: 680 },
  saveDraft: { x: 467, y: 785 },
  send: { x: 1021, y: 785 },
  closeComposer: { x: 1053, y: 113 },
  account: { x: 100, y: 437 },
  accountEmail: { x: 100, y: 473 },
  signOut: { x: 80, y: 869 },
}

const ACCOUNT_NAME = 'Desk Account'
const PLAN_FILE = 'plan.txt'

const part = (type, subtype, partId, text, attrs = '') => `<MIME type="${type}" subtype="${subtype}" partID="${partId}"${attrs}>${text}</MIME>`
const SERVER_INBOX = [
  {
    from: 'Nina Park <nina@example.test>',
    to: [SIM_USER],
    cc: ['Tom Reed <tom@example.test>'],
    subject: 'Quarterly figures',
    date: '20260105T090000',
    mime: `<MIME type="multipart" subtype="mixed">${part('text', 'plain', '1', 'The figures are attached.')}`
      + `${part('text', 'plain', '2', '', ' disposition="attachment" Disposition-filename="figures.txt" estimatedSize="20"')}</MIME>`,
    partContents: { 2: 'Quarter 3: 42 units\n' },
  },
  { from: 'Tom Reed <tom@example.test>', to: [SIM_USER], subject: 'Lunch on Friday', date: '20260106T100000', mime: part('text', 'plain', '1', 'Shall we meet at noon?') },
]

function imapMessage(user) {
  return [
    'From: Ann Lee <ann@example.org>',
    `To: ${user}@localhost`,
    'Subject: Desk report',
    'Message-ID: <desk-report@example.org>',
    `Date: ${new Date(Date.UTC(2026, 0, 6, 9)).toUTCString()}`,
    '',
    'The desk report is ready.',
    '',
  ].join('\r\n')
}

// ---- the SMTP submission peer ---------------------------------------------------------------------

async function startSmtpPeer(dovecot, spool) {
  fs.mkdirSync(spool, { recursive: true })
  const child = spawn('/usr/bin/python3', [smtpPeerScript, '--spool', spool, '--user', dovecot.user, '--password', dovecot.password,
    '--cert', path.join(dovecot.dir, 'tls/localhost.pem'), '--key', path.join(dovecot.dir, 'tls/localhost.key')], { stdio: ['ignore', 'pipe', 'inherit'] })
  const port = await new Promise((resolve, reject) => {
    let output = ''
    child.stdout.on('data', (chunk) => {
      output += chunk
      const match = /port=(\d+)/.exec(output)
      if (match) resolve(Number(match[1]))
    })
    child.once('exit', (code) => reject(new Error(`the SMTP peer ended with ${code}`)))
  })
  const messages = () => fs.readdirSync(spool).filter((name) => name.endsWith('.envelope')).sort()
    .map((name) => fs.readFileSync(path.join(spool, name.replace(/\.envelope$/, '.eml')), 'utf8'))
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return
    child.kill('SIGTERM')
    await new Promise((resolve) => child.once('exit', resolve))
  }
  return { port, messages, stop }
}

// ---- the suite --------------------------------------------------------------------------------

await runSuite('desktop-userday', async (suite) => {
  const { record } = suite
  const dovecot = dovecotPeer(suite)
  const smtp = await startSmtpPeer(dovecot, path.join(suite.workDir, 'spool'))
  const profile = programProfile(suite, { SSL_CERT_FILE: dovecot.trust })
  const plan = path.join(suite.workDir, PLAN_FILE)
  fs.writeFileSync(plan, 'Plan for the week\n')

  const account = {
    name: ACCOUNT_NAME, email: `${dovecot.user}@localhost`, imap_host: 'localhost', imap_port: Number(dovecot.port),
    smtp_host: 'localhost', smtp_port: smtp.port, username: dovecot.user, password: dovecot.password, account_type: 'standard',
  }
  execFileSync(`${suite.buildDir}/tervalo-invoke`, ['imap_add_account', JSON.stringify({ config: account })], { env: profile.env, encoding: 'utf8' })
  dovecot.doveadm(['save', '-u', dovecot.user, '-m', 'INBOX'], imapMessage(dovecot.user))

  // The server names the account and the user in the preferences it answers after login.
  const sim = await startSimulator({
    prefs: { AccountName: SIM_USER, RealName: SIM_REAL_NAME, SentBox: 'Sent' },
    mailboxes: { Drafts: [], Sent: [], Trash: [], Projects: [] },
  })
  await sim.control('POST', '/__sim/messages', { user: SIM_USER, mailbox: 'INBOX', messages: SERVER_INBOX })
  const submitted = () => sim.control('GET', `/__sim/submitted?user=${encodeURIComponent(SIM_USER)}`)
  const mailbox = async (name) => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(SIM_USER)}&path=${encodeURIComponent(name)}`)).messages ?? []
  const program = startProgram(suite, profile)
  try {
    const window = await program.waitForWindow()
    const click = async ({ x, y }) => {
      window.clickAt(x, y)
      await window.untilStill()
    }
    // WebKit may take a click before keys typed earlier: the page settles before the next click.
    const type = async (text) => {
      typeText(text)
      await window.untilStill()
    }
    // How much bluer than red a part of the window is on average (0 to 1): a mailbox that takes
    // a drop is drawn light blue.
    const blueness = (part) => Number(execFileSync('sh', ['-c', `import -window root -crop ${part.width}x${part.height}+${window.x + part.x}+${window.y + part.y} +repage png:- `
      + "| convert png:- -fx 'b-r' -format '%[fx:mean]' info:"], { encoding: 'utf8' }))
    const shoot = async (name) => {
      for (const width of [1024, 1920]) await window.screenshotAt(`${name}-${width}`, width)
      await window.resize(1400, 900)
      await window.untilStill()
    }
    // A composer logs "Composer ready" each time it is mounted; a new line means a new one.
    const untilComposer = async (open) => {
      const before = program.readyCount('Composer')
      await open()
      await waitFor('a composer', () => program.readyCount('Composer') > before)
      await window.untilStill()
    }
    const openComposer = (button) => untilComposer(() => window.clickAt(button.x, button.y))
    const sendAndWait = async (count) => {
      await click(AT.send)
      return until(async () => (await submitted()).length >= count)
    }

    if (!record('signs-in-to-the-groupware-server', Boolean(await signIn(window, program, sim)))) return
    await program.untilReady('Signed-in layout', 1)
    await waitFor('the message list', () => window.showsContent(AT.firstRowText))
    await window.untilStill()

    // Read the new mail: the older message with its attachment is the second row.
    await click(AT.secondRow)
    record('reading-pane-shows-the-message', window.showsContent(AT.readingPane))
    await shoot('reading')

    // Reply to all: the sender in To, the other recipients in Cc, never the user.
    await openComposer(AT.replyAll)
    await click(AT.replyEditor)
    await type('Thanks, all received.')
    const repliedAll = await sendAndWait(1)
    const reply = (await submitted())[0]
    record('reply-all-goes-to-sender-and-cc-without-the-user', Boolean(repliedAll) && reply.subject === 'Re: Quarterly figures'
      && reply.to.includes('nina@example.test') && reply.xml.includes('tom@example.test') && !reply.xml.includes(`<Cc>${SIM_USER}</Cc>`)
      && reply.xml.includes('Thanks, all received.'), reply ? reply.xml.slice(0, 600) : 'nothing submitted')

    // Forward with the original's attachment, which goes by reference to the stored part.
    await click(AT.secondRow)
    await openComposer(AT.forward)
    await click(AT.to)
    await type('Tom Reed <tom@example.test>')
    keys('Return')
    await click(AT.editor)
    await type('Forwarding the figures.')
    await sendAndWait(2)
    const forward = (await submitted())[1]
    record('forward-carries-the-attachment', forward?.subject === 'Fwd: Quarterly figures' && /<copyMIME [^>]*partID="2"/.test(forward.xml),
      forward ? forward.xml.slice(-400) : 'nothing submitted')

    // A new message with a Cc and a file from the computer, saved as a draft.
    await untilComposer(async () => {
      await click({ x: 125, y: 73 })
      window.clickAt(81, 127)
    })
    await click(AT.to)
    await type('nina@example.test')
    keys('Return')
    await click(AT.ccButton)
    await click(AT.cc)
    await type('Tom Reed <tom@example.test>')
    keys('Return')
    await click(AT.subject)
    await type('Plan for the week')
    await click(AT.editor)
    await type('Here is the plan.')
    await click(AT.attach)
    window.clickAt(AT.fromComputer.x, AT.fromComputer.y)
    await waitFor('the file chooser', () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Select Files$'], { encoding: 'utf8' }).trim()
      } catch {
        return ''
      }
    })
    keys('ctrl+l')
    typeText(plan)
    keys('Return')
    await window.untilStill()
    await shoot('new-message')
    await click(AT.saveDraft)
    const draftSaved = await until(async () => (await mailbox('Drafts')).length === 1)
    record('save-draft-stores-the-draft', Boolean(draftSaved))
    await click(AT.closeComposer)

    // Reopen the draft from the drafts mailbox and send it: the file comes along.
    await click(AT.drafts)
    await click(AT.firstRow)
    await openComposer(AT.editDraft)
    await shoot('draft-reopened')
    await sendAndWait(3)
    const sentDraft = (await submitted())[2]
    const [draft] = [await mailbox('Drafts')]
    record('reopened-draft-goes-out-with-its-cc-and-file', sentDraft?.subject === 'Plan for the week' && sentDraft.xml.includes('tom@example.test')
      && /<copyMIME [^>]*folder="Drafts-MM-1"/.test(sentDraft.xml), sentDraft ? sentDraft.xml.slice(-500) : 'nothing submitted')
    record('sending-the-draft-removes-it', await until(async () => (await mailbox('Drafts')).length === 0), JSON.stringify(draft))
    record('sent-mailbox-holds-the-three-messages', (await until(async () => (await mailbox('Sent')).length === 3)),
      JSON.stringify(await mailbox('Sent')))

    // Back in INBOX: star a message, move another by dragging it onto Projects, delete the last.
    await click(AT.inbox)
    await click(AT.firstRow)
    await click(AT.starMessage)
    record('star-flags-the-message', await until(async () => (await mailbox('INBOX')).find((m) => m.subject === 'Lunch on Friday')?.flags.includes('Flagged')))
    execFileSync('xdotool', ['mousemove', window.x + 600, window.y + AT.firstRow.y, 'mousedown', '1'])
    for (let step = 1; step <= 10; step += 1) {
      execFileSync('xdotool', ['mousemove', window.x + 600 - (258 * step) / 10, window.y + AT.firstRow.y + (7 * step) / 10])
    }
    // A person lets go once the mailbox lights up under the dragged message. A busy window may
    // begin the drag only after the pointer's moves: the pointer keeps stirring over the mailbox
    // until the drag reaches it.
    let stir = 0
    await waitFor('the Projects mailbox to light up under the dragged message', () => {
      if (blueness(AT.projectsRow) > 0.06) return true
      stir = 1 - stir
      execFileSync('xdotool', ['mousemove', window.x + AT.projects.x + stir, window.y + AT.projects.y])
      return false
    })
    execFileSync('xdotool', ['mouseup', '1'])
    record('drag-moves-the-message-to-projects',
      await until(async () => (await mailbox('Projects')).some((m) => m.subject === 'Lunch on Friday')), JSON.stringify(await mailbox('Projects')))
    await window.untilStill()
    await click(AT.firstRow)
    await click(AT.deleteMessage)
    record('delete-moves-the-message-to-trash',
      await until(async () => (await mailbox('Trash')).some((m) => m.subject === 'Quarterly figures')), JSON.stringify(await mailbox('Trash')))
    await shoot('after-moves')

    // The IMAP account: read its message and reply through its SMTP server.
    await click(AT.account)
    await click(AT.accountEmail)
    await waitFor('the account\'s message list', () => window.showsContent(AT.firstRowText))
    await click(AT.firstRow)
    await openComposer(AT.reply)
    await click(AT.replyEditor)
    await type('Thanks for the report.')
    await click(AT.send)
    const relayed = await until(() => smtp.messages().length === 1)
    const [imapReply] = smtp.messages()
    record('imap-reply-goes-out-through-smtp', Boolean(relayed) && /^Subject: Re: Desk report/m.test(imapReply)
      && new RegExp(`^From: .*${dovecot.user}@localhost`, 'm').test(imapReply) && imapReply.includes('Thanks for the report.'),
    imapReply ? imapReply.slice(0, 600) : 'nothing relayed')

    // Sign out and in again.
    await click(AT.signOut)
    await program.untilReady('Login form', 2)
    record('signs-in-again', Boolean(await signIn(window, program, sim)))
    await program.untilReady('Signed-in layout', 2)
    record('no-page-errors', !program.log().includes('[ERROR]'), program.log().split('\n').filter((line) => line.includes('[ERROR]')).join('\n'))
  } finally {
    await program.stop()
    await sim.stop()
    await smtp.stop()
  }
})
