// The composer in a browser against the simulated server: opening it, recipients with
// suggestions and chips, replies and forwards, several windows, attachments from the four
// sources, and where a send goes by its sender.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { advanceClockUntil, openBrowser, pauseClock, screenshot, signIn, submitLogin, useSimulator } from './harness.mjs'

const USER = 'anna@example.test'
const sim = useSimulator()
let browser

const GROUP_MIME = '<vCardGroup><MEMBER CN="Bo Berg"><VALUE>bo@example.test</VALUE></MEMBER><MEMBER>cy@example.test</MEMBER></vCardGroup>'

async function setUp({ viewport, bridge, prefs = {}, smime, clock = false } = {}) {
  await sim.control('POST', '/__sim/config', { directory: [{ dn: 'uid=alba', cn: 'Alba Dorn', displayName: 'Alba Dorn', mail: 'alba@example.test' }] })
  await sim.addUser({
    userName: USER,
    password: 'pw',
    realName: 'Anna Berg',
    prefs: { AccountName: USER, RealName: 'Anna Berg', EnableDomainBooks: 'YES', ...prefs },
    smime,
    recentAddresses: ['alvar@example.test'],
    mailboxes: {
      Contacts: {
        mailboxClass: 'IPF.Contact',
        messages: [
          { subject: 'Alma Ames', to: 'alma@example.test' },
          { subject: 'Alpine Team', to: 'GROUP', mime: GROUP_MIME },
        ],
      },
      INBOX: [{ from: 'Zoe <zoe@example.test>', to: [USER], subject: 'Quarterly numbers', date: '20260301T090000' }],
    },
  })
  browser = await openBrowser({ viewport })
  const { page } = browser
  // Timers of the page (autosave) run on a clock the test holds.
  if (clock) await page.clock.install()
  if (bridge) {
    // The desktop program asks for the server on its login form.
    await page.addInitScript(bridge)
    await page.goto(`${sim.url}/#/`)
    await page.locator('#login-server').fill(sim.url)
    await submitLogin(page, USER, 'pw')
    await page.locator('[data-layout=MainLayout]').waitFor()
  } else {
    await signIn(page, sim, { userName: USER, password: 'pw' })
  }
  return page
}

/** Calls an action of the store "compose" in the page, as the viewer's commands do. */
function composeAction(page, action, ...args) {
  return page.evaluate(
    ([name, values]) => document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('compose')[name](...values),
    [action, args],
  )
}

async function openNewMessage(page) {
  const index = await page.locator('[data-composer]').count()
  await page.locator('[data-action=create]').click()
  await page.getByRole('menuitem', { name: 'New Mail' }).click()
  const composer = page.locator('[data-composer]').nth(index)
  await composer.waitFor()
  return composer
}

const field = (composer, id) => composer.locator(`[data-recipient-field=${id}] input`)
const chips = (composer, id) => composer.locator(`[data-recipient-field=${id}] [data-chip]`).evaluateAll((nodes) => nodes.map((node) => node.dataset.chip))
const submitted = () => sim.control('GET', `/__sim/submitted?user=${encodeURIComponent(USER)}`)

describe('the composer in a browser', () => {
  for (const width of [1024, 1920]) {
    it(`suggests from contacts, recent addresses and the directory and commits chips by key (${width} px)`, async () => {
      const page = await setUp({ viewport: { width, height: 800 } })
      const composer = await openNewMessage(page)
      await composer.getByRole('heading', { name: 'New Message' }).waitFor()
      await screenshot(page, `composer-new-${width}`)

      const to = field(composer, 'to')
      await to.fill('al')
      const options = composer.getByRole('listbox').getByRole('option')
      await options.first().waitFor()
      const sources = await options.evaluateAll((nodes) => nodes.map((node) => [node.dataset.suggestionSource, node.textContent.trim().slice(0, 2).trim()]))
      assert.deepEqual(sources, [
        ['group', '👥'],
        ['contact', '👤'],
        ['recent', '🕐'],
        ['domain', '🏢'],
      ])
      await screenshot(page, `composer-suggestions-${width}`)
      await to.press('ArrowDown')
      await to.press('Enter')
      assert.deepEqual(await chips(composer, 'to'), ['Alma Ames <alma@example.test>'])

      for (const [text, key] of [['x1@example.test', ','], ['x2@example.test', ';'], ['x3@example.test', 'Enter']]) {
        await to.fill(text)
        await to.press(key)
      }
      await to.fill('x4@example.test')
      await to.press('Tab')
      assert.deepEqual((await chips(composer, 'to')).slice(1), ['x1@example.test', 'x2@example.test', 'x3@example.test', 'x4@example.test'])

      // A group adds its members.
      await to.fill('alpine')
      await composer.locator('[data-suggestion-source=group]').waitFor()
      await to.press('Enter')
      await composer.locator('[data-chip="cy@example.test"]').waitFor()
      assert.deepEqual((await chips(composer, 'to')).slice(5), ['Bo Berg <bo@example.test>', 'cy@example.test'])
      assert.equal(await composer.locator('[data-chip="cy@example.test"]').getAttribute('data-source'), 'group')

      // A text that is no address stays in the field with a message.
      await to.fill('Just A Name')
      await to.press('Enter')
      await composer.getByRole('alert').filter({ hasText: 'Not a valid address: Just A Name' }).waitFor()
      assert.equal(await to.inputValue(), 'Just A Name')
      await screenshot(page, `composer-chips-${width}`)

      // The "Cc" button shows its row ready for typing.
      await composer.getByRole('button', { name: 'Cc', exact: true }).click()
      await page.keyboard.type('cc1@example.test')
      await page.keyboard.press('Enter')
      assert.deepEqual(await chips(composer, 'cc'), ['cc1@example.test'])
    })
  }

  it('quotes a reply sanitised under "On …, … wrote:" and sends nothing of its scripts', async () => {
    const page = await setUp()
    await composeAction(page, 'replyTo', {
      uid: '9',
      folder: 'INBOX',
      from: 'Mallory <mallory@example.test>',
      to: USER,
      subject: 'Offer',
      date: '2026-03-01T09:00:00Z',
      htmlBody: '<p>Deal<img src="x" onerror="alert(1)"></p><script>alert(2)</script><form action="https://evil.example/"><input name="pw"></form>',
      messageId: '<offer@example.test>',
    })
    const composer = page.locator('[data-composer]')
    await composer.getByRole('heading', { name: 'Reply' }).waitFor()
    assert.deepEqual(await chips(composer, 'to'), ['Mallory <mallory@example.test>'])
    assert.equal(await composer.locator('input[id$=-subject]').inputValue(), 'Re: Offer')
    const frame = composer.locator('[data-quoted-block] iframe').contentFrame()
    await frame.getByText(/^On .*, Mallory <mallory@example.test> wrote:$/).waitFor()
    assert.equal(await frame.locator('script, form, input, [onerror]').count(), 0)
    await screenshot(page, 'composer-reply')
    await composer.locator('[data-composer-editor] .ProseMirror').fill('Thanks')
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.deepEqual(sent.to, ['mallory@example.test'])
    assert.match(sent.xml, /wrote:/)
    assert.doesNotMatch(sent.xml, /onerror|&lt;script|&lt;form|evil\.example/)
    assert.match(sent.xml, /<In-Reply-To>&lt;offer@example.test&gt;<\/In-Reply-To>/)
  })

  it('forwards attachments by reference, and takes them again from the clipboard', async () => {
    const page = await setUp()
    await composeAction(page, 'forwardEmail', {
      uid: '1',
      folder: 'INBOX',
      from: 'Zoe <zoe@example.test>',
      to: USER,
      subject: 'Numbers',
      date: '2026-03-01T09:00:00Z',
      htmlBody: '<p>see attached</p>',
      attachments: [{ partId: '2', filename: 'numbers.pdf', type: 'application/pdf', size: 4096, disposition: 'attachment' }],
    })
    const composer = page.locator('[data-composer]')
    await composer.getByRole('heading', { name: 'Forward' }).waitFor()
    const item = composer.locator('[data-attachment-item]')
    await item.filter({ hasText: 'numbers.pdf' }).waitFor()
    // A right click copies the attachment into the clipboard; a second composer pastes it.
    await item.click({ button: 'right' })
    await field(composer, 'to').fill('bo@example.test')
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.equal(sent.subject, 'Fwd: Numbers')
    assert.match(sent.xml, /<copyMIME UID="1" folder="INBOX-MM-1" partID="2"\/>/)

    const next = await openNewMessage(page)
    await next.getByRole('button', { name: 'Attach' }).click()
    await next.getByRole('menuitem', { name: 'Paste attachments (1)' }).click()
    await next.locator('[data-attachment-item]').filter({ hasText: 'numbers.pdf' }).waitFor()
  })

  it('attaches from the computer, the file storage and stored messages', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/files', { user: USER, path: 'Docs/plan.odt', base64: Buffer.from('plan').toString('base64') })
    const composer = await openNewMessage(page)
    await composer.locator('[data-file-chooser]').setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') })

    await composer.getByRole('button', { name: 'Attach' }).click()
    await composer.getByRole('menuitem', { name: 'From file storage' }).click()
    const storage = page.getByRole('dialog', { name: 'Attach from File Storage' })
    await storage.locator('[data-storage-entry=Docs]').click()
    await storage.locator('[data-storage-entry="plan.odt"]').click()
    await storage.getByRole('button', { name: 'Attach Selected' }).click()

    await composer.getByRole('button', { name: 'Attach' }).click()
    await composer.getByRole('menuitem', { name: 'From email' }).click()
    const picker = page.getByRole('dialog', { name: 'Attach Email' })
    await picker.locator('[data-picker-message="Quarterly numbers"]').click()
    await picker.getByRole('button', { name: 'Attach Selected (1)' }).click()

    const names = await composer.locator('[data-attachment-item]').evaluateAll((nodes) => nodes.map((node) => node.getAttribute('title')))
    assert.deepEqual(names, ['notes.txt', 'plan.odt', 'Quarterly numbers.eml'])
    // A stored message in the list opens in the message viewer.
    await composer.locator('[data-attachment-item][title="Quarterly numbers.eml"]').getByRole('button', { name: 'Open' }).click()
    const viewer = page.getByRole('dialog', { name: 'Quarterly numbers' })
    await viewer.getByText('Zoe <zoe@example.test>').waitFor()
    await page.keyboard.press('Escape')
    await viewer.waitFor({ state: 'detached' })
    await field(composer, 'to').fill('bo@example.test')
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.match(sent.xml, /fileName="Docs\/plan.odt"/)
    assert.match(sent.xml, /<copyMIME UID="1" folder="INBOX-MM-1"\/>/)
    // The file from this computer went up into the session and the message carries it by its upload id.
    assert.deepEqual(
      sent.attachments.map(({ name, type, base64 }) => ({ name, type, base64 })),
      [{ name: 'notes.txt', type: 'text/plain', base64: Buffer.from('hello').toString('base64') }],
    )
    assert.match(sent.xml, new RegExp(`<MIME disposition="attachment" subtype="plain" type="text" uploadID="${sent.attachments[0].uploadId}"/>`))
  })

  it('saves one draft, replaced when only an attachment is added, and keeps everything on a refused send', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/messages', { user: USER, mailbox: 'Drafts', messages: [] })
    const drafts = async () => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(USER)}&path=Drafts`)).messages
    const composer = await openNewMessage(page)
    const status = composer.locator('[data-draft-status]')
    await composer.locator('input[id$=-subject]').fill('Budget')
    await composer.locator('[data-composer-editor] .ProseMirror').fill('Numbers follow')
    await composer.getByRole('button', { name: 'Save Draft' }).click()
    await status.filter({ hasText: /^Saved/ }).waitFor()
    const [first] = await drafts()
    assert.deepEqual(first.flags, ['Draft', 'Seen'])

    await composer.locator('[data-file-chooser]').setInputFiles({ name: 'numbers.csv', mimeType: 'text/csv', buffer: Buffer.from('a,b') })
    await status.filter({ hasText: 'Unsaved changes' }).waitFor()
    await composer.getByRole('button', { name: 'Save Draft' }).click()
    await status.filter({ hasText: /^Saved/ }).waitFor()
    const after = await drafts()
    assert.equal(after.length, 1)
    assert.notEqual(after[0].uid, first.uid)

    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'messageSubmit', errorText: 'Relaying denied' }] })
    await field(composer, 'to').fill('bo@example.test')
    const refusal = new Promise((resolve) => {
      page.once('dialog', (dialog) => {
        resolve(dialog.message())
        void dialog.dismiss()
      })
    })
    await composer.locator('[data-action=send]').click()
    assert.equal(await refusal, 'Relaying denied')
    assert.equal(await composer.locator('input[id$=-subject]').inputValue(), 'Budget')
    assert.equal(await composer.locator('[data-composer-editor] .ProseMirror').innerText(), 'Numbers follow')
    await composer.locator('[data-attachment-item][title="numbers.csv"]').waitFor()
    // The second try goes out, with the file, and takes the draft away.
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.deepEqual(sent.attachments.map(({ name }) => name), ['numbers.csv'])
    assert.deepEqual(await drafts(), [])
  })

  it('lists the Sent box that the first send made, without a fresh start', async () => {
    // The Sent box could not be made at sign-in: the server makes it for the first sent copy.
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'mailboxCreate', attrs: { mailbox: 'Sent Items' }, errorText: 'Try again later' }] })
    const page = await setUp()
    const folder = (path) => page.locator(`[data-pane=mailboxes] [data-mailbox="${path}"]`).first()
    await folder('Drafts').waitFor()
    assert.equal(await folder('Sent Items').count(), 0)
    const composer = await openNewMessage(page)
    await field(composer, 'to').fill('bo@example.test')
    await composer.locator('input[id$=-subject]').fill('The first one')
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    await folder('Sent Items').click()
    await page.locator('[data-message-row]', { hasText: 'The first one' }).waitFor()
  })

  it('keeps two composers apart and restores a minimised one with its text', async () => {
    const page = await setUp({ viewport: { width: 1920, height: 1000 } })
    const first = await openNewMessage(page)
    await first.locator('input[id$=-subject]').fill('First draft')
    await first.locator('[data-composer-editor] .ProseMirror').fill('Text of the first message')
    // An open composer dims the page; minimised, it waits as a tab and the page is usable again.
    await first.getByRole('button', { name: 'Minimize' }).click()
    const tab = page.locator('[data-minimized-tab]')
    await tab.filter({ hasText: 'First draft' }).waitFor()
    const second = await openNewMessage(page)
    await second.locator('input[id$=-subject]').fill('Second')
    await second.locator('[data-composer-editor] .ProseMirror').fill('Text of the second message')
    await screenshot(page, 'composer-two-windows-1920')
    await page.setViewportSize({ width: 1024, height: 768 })
    await screenshot(page, 'composer-two-windows-1024')
    // Another view mounts the layout and its composers anew; they continue where they were.
    await page.locator('[data-nav="/calendar"]').click()
    await page.locator('[data-view=CalendarView]').waitFor()
    await tab.getByRole('button', { name: 'New Message: First draft' }).click()
    await tab.waitFor({ state: 'detached' })
    await first.waitFor()
    assert.equal(await first.locator('[data-composer-editor] .ProseMirror').innerText(), 'Text of the first message')
    assert.equal(await page.locator('[data-quoted-block]').count(), 0)
    assert.equal(await first.locator('input[id$=-subject]').inputValue(), 'First draft')
    assert.equal(await second.locator('[data-composer-editor] .ProseMirror').innerText(), 'Text of the second message')
    await screenshot(page, 'composer-two-open-1024')
  })

  it('asks for a recipient before sending, and sends through an IMAP account without the server', async () => {
    const bridge = () => {
      window.__nativeCalls = []
      const answers = {
        imap_list_accounts: () => [{ id: 'acc-1', name: 'Work', account_type: 'standard', email: 'me@work.test', username: 'me', password: '' }],
        imap_send_message: () => null,
      }
      window.__TERVALO__ = {
        invoke: async (cmd, args = {}) => {
          window.__nativeCalls.push([cmd, args])
          return answers[cmd] ? answers[cmd](args) : null
        },
        transformCallback: () => 1,
      }
    }
    const page = await setUp({ bridge })
    const dialogs = []
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message())
      void dialog.dismiss()
    })
    const composer = await openNewMessage(page)
    await composer.locator('[data-action=send]').click()
    await page.waitForFunction(() => true)
    assert.deepEqual(dialogs, ['Please enter a recipient'])

    // The address book adds to the field it was opened for; a chip dragged to Cc moves there.
    await composer.getByRole('button', { name: 'Open address book (To)' }).click()
    const book = page.getByRole('dialog', { name: 'Address Book' })
    await book.locator('[data-book-entry="alma@example.test"]').click()
    await book.getByRole('button', { name: 'Add Selected' }).click()
    await composer.getByRole('button', { name: 'Cc', exact: true }).click()
    await composer.locator('[data-chip="Alma Ames <alma@example.test>"]').dragTo(composer.locator('[data-recipient-field=cc]'))
    assert.deepEqual(await chips(composer, 'cc'), ['Alma Ames <alma@example.test>'])
    assert.deepEqual(await chips(composer, 'to'), [])

    await composer.getByLabel('From').selectOption({ label: 'Work <me@work.test>' })
    await field(composer, 'to').fill('"Park, Zoe" <zoe@example.test>')
    await composer.locator('input[id$=-subject]').fill('Über')
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [[, args]] = await page.evaluate(() => window.__nativeCalls.filter(([cmd]) => cmd === 'imap_send_message'))
    assert.equal(args.accountId, 'acc-1')
    assert.deepEqual(args.msg.to, [{ name: 'Park, Zoe', email: 'zoe@example.test' }])
    assert.deepEqual(args.msg.cc, [{ name: 'Alma Ames', email: 'alma@example.test' }])
    assert.equal(args.msg.subject, 'Über')
    assert.deepEqual(await submitted(), [])
  })
})

describe('S/MIME when sending', () => {
  const dialogText = (page) =>
    new Promise((resolve) => {
      page.once('dialog', (dialog) => {
        resolve(dialog.message())
        void dialog.dismiss()
      })
    })

  for (const width of [1024, 1920]) {
    it(`asks for the password of the locked key and sends signed once it is unlocked (${width} px)`, async () => {
      const page = await setUp({ viewport: { width, height: 800 }, prefs: { SendMailSigned: 'YES' }, smime: { storagePassword: 'store-pw' } })
      const composer = await openNewMessage(page)
      await field(composer, 'to').fill('bo@example.test')
      await composer.locator('input[id$=-subject]').fill('Signed plan')
      await composer.locator('[data-action=send]').click()

      const prompt = page.getByRole('dialog', { name: 'S/MIME Key Locked' })
      await prompt.getByText('Enter your private key password to send with signing/encryption, or send without.').waitFor()
      const password = prompt.getByPlaceholder('Private key password')
      assert.equal(await password.getAttribute('type'), 'password')
      assert.equal(await prompt.getByRole('button', { name: 'Send signed', exact: true }).isDisabled(), true)
      await prompt.getByRole('button', { name: 'Send unsigned', exact: true }).waitFor()
      await password.fill('wrong')
      await screenshot(page, `composer-smime-prompt-${width}`)
      await password.press('Enter')
      await prompt.getByRole('alert').filter({ hasText: 'Failed to unlock S/MIME key. Check your password.' }).waitFor()
      // The typed password is gone once the server answered.
      assert.equal(await password.inputValue(), '')
      assert.deepEqual(await submitted(), [])

      await password.fill('store-pw')
      await prompt.getByRole('button', { name: 'Send signed', exact: true }).click()
      await composer.waitFor({ state: 'detached' })
      const [sent] = await submitted()
      assert.equal(sent.subject, 'Signed plan')
      assert.equal(sent.signed, true)
      assert.match(sent.xml, /<EMail[^>]* sign="yes"/)
    })
  }

  it('sends encrypted-only mail unencrypted from the prompt and keeps both switches off', async () => {
    const page = await setUp({ smime: { storagePassword: 'store-pw' } })
    const composer = await openNewMessage(page)
    await composer.getByRole('button', { name: 'Options' }).click()
    await composer.getByLabel('Encrypt (S/MIME)').check()
    await field(composer, 'to').fill('bo@example.test')
    await composer.locator('input[id$=-subject]').fill('Private')
    await composer.locator('[data-action=send]').click()
    const prompt = page.getByRole('dialog', { name: 'S/MIME Key Locked' })
    await prompt.getByRole('button', { name: 'Send encrypted', exact: true }).waitFor()
    await prompt.getByRole('button', { name: 'Send unencrypted', exact: true }).click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.deepEqual([sent.subject, sent.signed, sent.encrypted], ['Private', false, false])
  })

  it('asks for the key password for an IMAP sender too, and sends through the account either way', async () => {
    // The account has a certificate file, so its messages start signed. The program refuses the
    // first signed send of each message for want of the unlocked key.
    const bridge = () => {
      window.__nativeCalls = []
      let attempts = 0
      const answers = {
        imap_list_accounts: () => [
          { id: 'acc-1', name: 'Work', account_type: 'standard', email: 'me@work.test', username: 'me', password: '', smime_p12_path: '/home/me/me.p12' },
        ],
        imap_send_message: () => {
          attempts += 1
          return attempts % 2 === 1 ? Promise.reject('SMTP send: no active private key') : null
        },
      }
      window.__TERVALO__ = {
        invoke: async (cmd, args = {}) => {
          window.__nativeCalls.push([cmd, JSON.parse(JSON.stringify(args))])
          return answers[cmd] ? answers[cmd](args) : null
        },
        transformCallback: () => 1,
      }
    }
    const page = await setUp({ bridge, smime: { storagePassword: 'store-pw' } })
    const sends = () => page.evaluate(() => window.__nativeCalls.filter(([cmd]) => cmd === 'imap_send_message').map(([, args]) => args.msg))
    const prompt = page.getByRole('dialog', { name: 'S/MIME Key Locked' })
    const sendFrom = async (subject) => {
      const composer = await openNewMessage(page)
      await composer.getByLabel('From').selectOption({ label: 'Work <me@work.test>' })
      await field(composer, 'to').fill('bo@example.test')
      await composer.locator('input[id$=-subject]').fill(subject)
      await composer.locator('[data-action=send]').click()
      await prompt.getByRole('button', { name: 'Send signed', exact: true }).waitFor()
      return composer
    }

    const first = await sendFrom('Signed from Work')
    const password = prompt.getByPlaceholder('Private key password')
    await password.fill('wrong')
    await password.press('Enter')
    await prompt.getByRole('alert').filter({ hasText: 'Failed to unlock S/MIME key. Check your password.' }).waitFor()
    await password.fill('store-pw')
    await prompt.getByRole('button', { name: 'Send signed', exact: true }).click()
    await first.waitFor({ state: 'detached' })

    const second = await sendFrom('Unsigned from Work')
    await prompt.getByRole('button', { name: 'Send unsigned', exact: true }).click()
    await second.waitFor({ state: 'detached' })

    assert.deepEqual(
      (await sends()).map((msg) => [msg.subject, msg.sign_message]),
      [
        ['Signed from Work', true],
        ['Signed from Work', true],
        ['Unsigned from Work', true],
        ['Unsigned from Work', false],
      ],
    )
    // Nothing went out through the server, and the password was handed to nothing but the unlock.
    assert.deepEqual(await submitted(), [])
    const kept = await page.evaluate(() => JSON.stringify([window.__nativeCalls, { ...localStorage }, { ...sessionStorage }]))
    assert.ok(!kept.includes('store-pw'), 'the key password is kept nowhere')
  })

  it('shows the refusal as an alert when neither switch is on', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/config', { requestFaults: [{ request: 'messageSubmit', errorText: 'no active private key' }] })
    const composer = await openNewMessage(page)
    await field(composer, 'to').fill('bo@example.test')
    const refusal = dialogText(page)
    await composer.locator('[data-action=send]').click()
    assert.equal(await refusal, 'no active private key')
    assert.equal(await page.getByRole('dialog', { name: 'S/MIME Key Locked' }).count(), 0)
  })
})

describe('pictures and drafts', () => {
  const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='

  it('sends a pasted picture as an inline part that the message refers to', async () => {
    const page = await setUp()
    const composer = await openNewMessage(page)
    await field(composer, 'to').fill('bo@example.test')
    const editor = composer.locator('[data-composer-editor] .ProseMirror')
    await editor.click()
    await editor.evaluate((node, png) => {
      const data = new DataTransfer()
      data.setData('text/html', `<p>See this</p><p><img src="data:image/png;base64,${png}"></p>`)
      node.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))
    }, PNG)
    await editor.locator('img[src^="data:"]').waitFor()
    await composer.locator('[data-action=send]').click()
    await composer.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    assert.deepEqual(sent.attachments.map(({ type, base64 }) => ({ type, base64 })), [{ type: 'image/png', base64: PNG }])
    const contentId = /<MIME contentID="([^"]+)" disposition="inline" type="image" uploadID="(\d+)"\/>/.exec(sent.xml)
    assert.ok(contentId, 'an inline picture part')
    assert.equal(contentId[2], sent.attachments[0].uploadId)
    assert.match(sent.xml, /subtype="related"/)
    assert.ok(sent.xml.includes(`cid:${contentId[1]}`), 'the HTML refers to the picture by its content id')
    assert.ok(!sent.xml.includes('data:image'), 'no data: URL goes out')
  })

  it('reopens a draft with its pasted picture, and the next save keeps the picture', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/messages', { user: USER, mailbox: 'Drafts', messages: [] })
    const drafts = async () => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(USER)}&path=Drafts`)).messages
    const composer = await openNewMessage(page)
    await composer.locator('input[id$=-subject]').fill('With picture')
    const editor = composer.locator('[data-composer-editor] .ProseMirror')
    await editor.click()
    await editor.evaluate((node, png) => {
      const data = new DataTransfer()
      data.setData('text/html', `<p>Look here</p><p><img src="data:image/png;base64,${png}"></p>`)
      node.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))
    }, PNG)
    await editor.locator('img[src^="data:"]').waitFor()
    await composer.getByRole('button', { name: 'Save Draft' }).click()
    await composer.locator('[data-draft-status]').filter({ hasText: /^Saved/ }).waitFor()
    await composer.getByRole('button', { name: 'Discard' }).click()
    await composer.waitFor({ state: 'detached' })

    // Each reopening finds the picture as bytes in the editor: the draft it came from is
    // replaced by the next save, so a reference to that draft's part would not last.
    const reopen = async (uid) => {
      await page.locator('[data-mailbox="Drafts"]').first().click()
      await page.locator(`[data-message-row][data-uid="${uid}"]`, { hasText: 'With picture' }).click()
      await page.locator('[data-component=EmailViewer]').getByRole('button', { name: 'Edit Draft' }).click()
      const reopened = page.locator('[data-composer]').first()
      const picture = reopened.locator('[data-composer-editor] .ProseMirror').getByRole('img')
      await picture.waitFor()
      assert.equal(await picture.getAttribute('src'), `data:image/png;base64,${PNG}`)
      return reopened
    }
    const [first] = await drafts()
    const reopened = await reopen(first.uid)
    await screenshot(page, 'composer-reopened-draft-picture')
    await reopened.locator('[data-composer-editor] .ProseMirror p').first().click()
    await page.keyboard.type(' again')
    await reopened.getByRole('button', { name: 'Save Draft' }).click()
    await reopened.locator('[data-draft-status]').filter({ hasText: /^Saved/ }).waitFor()
    const after = await drafts()
    assert.equal(after.length, 1)
    assert.notEqual(after[0].uid, first.uid)
    await reopened.getByRole('button', { name: 'Discard' }).click()
    await reopened.waitFor({ state: 'detached' })
    // A fresh start lists the drafts mailbox as it is now.
    await page.reload()
    await page.locator('[data-layout=MainLayout]').waitFor()
    await reopen(after[0].uid)
  })

  it('counts no word and no character in a new editor, nor in a reopened draft of empty lines', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/messages', { user: USER, mailbox: 'Drafts', messages: [] })
    const counts = (composer) => composer.locator('[data-counts]').textContent()
    const composer = await openNewMessage(page)
    assert.equal(await counts(composer), '0 words | 0 chars')
    await composer.locator('input[id$=-subject]').fill('Blank lines')
    await composer.locator('[data-composer-editor] .ProseMirror').click()
    await page.keyboard.press('Enter')
    await page.keyboard.press('Enter')
    assert.equal(await composer.locator('[data-composer-editor] .ProseMirror p').count(), 3)
    await composer.getByRole('button', { name: 'Save Draft' }).click()
    await composer.locator('[data-draft-status]').filter({ hasText: /^Saved/ }).waitFor()
    await composer.getByRole('button', { name: 'Discard' }).click()
    await composer.waitFor({ state: 'detached' })

    await page.locator('[data-mailbox="Drafts"]').first().click()
    await page.locator('[data-message-row]', { hasText: 'Blank lines' }).click()
    await page.locator('[data-component=EmailViewer]').getByRole('button', { name: 'Edit Draft' }).click()
    const reopened = page.locator('[data-composer]').first()
    await reopened.locator('[data-composer-editor] .ProseMirror p').nth(2).waitFor()
    assert.equal(await reopened.locator('input[id$=-subject]').inputValue(), 'Blank lines')
    assert.equal(await reopened.locator('[data-composer-editor] .ProseMirror p').count(), 3)
    assert.equal(await counts(reopened), '0 words | 0 chars')
    await screenshot(page, 'composer-reopened-blank-draft')
  })

  it('reopens a draft with its attached file and the address typed last, and sending it carries the file', async () => {
    const page = await setUp()
    await sim.control('POST', '/__sim/messages', { user: USER, mailbox: 'Drafts', messages: [] })
    const composer = await openNewMessage(page)
    // Typed but not committed: Save Draft keeps it all the same.
    await field(composer, 'to').fill('bo@example.test')
    await composer.locator('input[id$=-subject]').fill('Plan attached')
    await composer.locator('[data-file-chooser]').setInputFiles({ name: 'plan.txt', mimeType: 'text/plain', buffer: Buffer.from('the plan') })
    await composer.locator('[data-attachment-item][title="plan.txt"]').waitFor()
    await composer.getByRole('button', { name: 'Save Draft' }).click()
    await composer.locator('[data-draft-status]').filter({ hasText: /^Saved/ }).waitFor()
    await composer.getByRole('button', { name: 'Discard' }).click()
    await composer.waitFor({ state: 'detached' })

    const [draft] = (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(USER)}&path=Drafts`)).messages
    await page.locator('[data-mailbox="Drafts"]').first().click()
    await page.locator(`[data-message-row][data-uid="${draft.uid}"]`).click()
    await page.locator('[data-component=EmailViewer]').getByRole('button', { name: 'Edit Draft' }).click()
    const reopened = page.locator('[data-composer]').first()
    await reopened.locator('[data-attachment-item][title="plan.txt"]').waitFor()
    assert.deepEqual(await chips(reopened, 'to'), ['bo@example.test'])
    await screenshot(page, 'composer-reopened-draft-attachment')
    await reopened.locator('[data-action=send]').click()
    await reopened.waitFor({ state: 'detached' })
    const [sent] = await submitted()
    // The file goes out by reference to the stored draft's part.
    assert.match(sent.xml, new RegExp(`<copyMIME UID="${draft.uid}" folder="Drafts-MM-1" partID="2"/>`))
  })

  it('autosaves one draft, replaces it, and reopens it with its text and quote', async () => {
    const page = await setUp({ clock: true, prefs: { AutoSavePeriod: '5s' } })
    await sim.control('POST', '/__sim/messages', { user: USER, mailbox: 'Drafts', messages: [] })
    const drafts = async () => (await sim.control('GET', `/__sim/mailbox?user=${encodeURIComponent(USER)}&path=Drafts`)).messages
    await page.locator('[data-message-row]', { hasText: 'Quarterly numbers' }).click()
    await page.locator('[data-component=EmailViewer]').getByRole('button', { name: 'Reply', exact: true }).click()
    const composer = page.locator('[data-composer]').first()
    await composer.locator('[data-quoted-block]').waitFor()
    await pauseClock(page)
    await composer.locator('[data-composer-editor] .ProseMirror').fill('First thoughts')
    await advanceClockUntil(page, async () => (await drafts()).length === 1)
    const [first] = await drafts()
    await composer.locator('[data-draft-status]').filter({ hasText: /^Saved/ }).waitFor()

    await composer.locator('[data-composer-editor] .ProseMirror').fill('Second thoughts')
    await advanceClockUntil(page, async () => (await drafts())[0]?.uid !== first.uid)
    const after = await drafts()
    assert.equal(after.length, 1, 'one composer leaves one draft')
    await page.clock.resume()
    await composer.getByRole('button', { name: 'Discard' }).click()
    await composer.waitFor({ state: 'detached' })

    // The draft's own row: until the Drafts list arrives, the first row is still the inbox's.
    await page.locator('[data-mailbox="Drafts"]').first().click()
    await page.locator(`[data-message-row][data-uid="${after[0].uid}"]`, { hasText: 'Re: Quarterly numbers' }).click()
    await page.locator('[data-component=EmailViewer]').getByRole('button', { name: 'Edit Draft' }).click()
    const reopened = page.locator('[data-composer]').first()
    await reopened.locator('[data-composer-editor] .ProseMirror', { hasText: 'Second thoughts' }).waitFor()
    assert.equal((await reopened.locator('[data-composer-editor] .ProseMirror').innerText()).trim(), 'Second thoughts')
    // The quote of the reply comes back under the editor, not inside it.
    await reopened.frameLocator('[data-quoted-block] iframe').locator('body', { hasText: 'wrote:' }).waitFor()
  })
})
