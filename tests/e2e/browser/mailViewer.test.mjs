// The reading pane in a browser against the simulated server: plain, HTML and hostile
// messages, an attached message, the mark-read delay, attachments and redirecting.
import assert from 'node:assert/strict'
import { describe, it } from 'node:test'
import { eventually, openBrowser, screenshot, signIn, useSimulator, WAIT_MS as WAIT } from './harness.mjs'

const sim = useSimulator()
let browser

const xml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
const part = (type, subtype, partId, text, attrs = '') => `<MIME type="${type}" subtype="${subtype}" partID="${partId}"${attrs}>${xml(text)}</MIME>`

const HOSTILE_HTML =
  '<p>Hostile words</p><script>parent.__pwned = "script"</script>' +
  '<img src="x" onerror="parent.__pwned = \'onerror\'">' +
  '<meta http-equiv="refresh" content="0;url=https://example.invalid/">' +
  '<a href="javascript:parent.__pwned=\'link\'">click me</a>'
const ATTACHED_PAGE = '<script>window.opener && (window.opener.__pwned = "attachment"); document.title = "ran"</script><p>attached page</p>'

const MESSAGES = [
  { from: 'Zoe Park <zoe@example.test>', to: ['anna@example.test'], subject: 'Plain hello', date: '20260101T090000', mime: part('text', 'plain', '1', 'Hello there, plain words') },
  {
    from: 'Max Ray <max@example.test>',
    to: ['anna@example.test'],
    cc: ['Lea <lea@example.test>'],
    subject: 'Both bodies',
    date: '20260102T090000',
    mime: `<MIME type="multipart" subtype="alternative">${part('text', 'plain', '1', 'Plain version')}${part('text', 'html', '2', '<p><b>Bold HTML</b> version</p>')}</MIME>`,
  },
  {
    from: 'Mallory <mallory@example.test>',
    subject: 'Hostile',
    date: '20260103T090000',
    // The engine takes the last HTML part as the body, so the HTML attachment comes first.
    mime: `<MIME type="multipart" subtype="mixed">${part('text', 'html', '1', ATTACHED_PAGE, ' disposition="attachment" Disposition-filename="page.html" estimatedSize="120"')}${part('text', 'html', '2', HOSTILE_HTML)}</MIME>`,
  },
  {
    from: 'Otto <otto@example.test>',
    subject: 'Forwarded one',
    date: '20260104T090000',
    mime:
      `<MIME type="multipart" subtype="mixed">${part('text', 'plain', '1', 'See the attached message')}` +
      '<MIME type="message" subtype="rfc822" partID="2" disposition="attachment" estimatedSize="500"><EMail>' +
      '<From>Inner Sender &lt;inner@example.test&gt;</From><To>anna@example.test</To><Subject>Inner subject</Subject><Date>20251231T100000</Date>' +
      part('text', 'plain', '2.1', 'Inner words') +
      '</EMail></MIME></MIME>',
  },
  {
    from: 'Nina <nina@example.test>',
    subject: 'Notes attached',
    date: '20260105T090000',
    flags: ['Seen'],
    mime:
      `<MIME type="multipart" subtype="mixed">${part('text', 'plain', '1', 'Notes below')}` +
      `${part('text', 'plain', '2', '', ' disposition="attachment" Disposition-filename="notes.txt" estimatedSize="2048"')}` +
      `${part('text', 'plain', '3', '', ' disposition="attachment" Disposition-filename="tiny.txt" estimatedSize="33"')}</MIME>`,
    partContents: { 2: 'line one\nline two\n', 3: 'thirty-three bytes of small text\n' },
  },
]

async function openInbox({ delay = 0, viewport = { width: 1920, height: 900 }, messages = MESSAGES, contacts, smime } = {}) {
  browser = await openBrowser({ viewport })
  await sim.addUser({
    userName: 'anna',
    password: 'pw',
    realName: 'Anna Berg',
    mailboxes: { INBOX: messages, Trash: [], ...(contacts ? { Contacts: { mailboxClass: 'IPF.Contact', messages: contacts } } : {}) },
    prefs: { Tervalo: JSON.stringify({ markReadDelay: delay }) },
    smime,
  })
  await signIn(browser.page, sim, { userName: 'anna', password: 'pw' })
  await browser.page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
  return browser.page
}

const row = (page, subject) => page.locator('[data-message-row]', { has: page.getByText(subject, { exact: true }) })
const viewer = (page) => page.locator('[data-component=EmailViewer]')
const frameText = (page) => page.frameLocator('[data-component=EmailViewer] iframe').locator('body')
const serverFlags = async (subject) => (await sim.control('GET', '/__sim/mailbox?user=anna&path=INBOX')).messages.find((m) => m.subject === subject)?.flags

async function open(page, subject) {
  await row(page, subject).click()
  await viewer(page).locator('[data-field=subject]', { hasText: subject }).waitFor({ timeout: WAIT })
}

describe('the message viewer', () => {
  it('shows a plain message, and an HTML one with the text toggle, its addresses and date', async () => {
    const page = await openInbox({ delay: -1 })
    assert.match(await viewer(page).textContent(), /Select an email to read/)
    await open(page, 'Plain hello')
    await frameText(page).getByText('Hello there, plain words').waitFor({ timeout: WAIT })
    assert.match(await viewer(page).locator('[data-address-row=from]').textContent(), /Zoe Park/)

    await open(page, 'Both bodies')
    await frameText(page).locator('b', { hasText: 'Bold HTML' }).waitFor({ timeout: WAIT })
    assert.match(await viewer(page).locator('[data-address-row=cc]').textContent(), /Lea/)
    assert.match(await viewer(page).locator('[data-field=date]').textContent(), /2026/)
    await viewer(page).getByRole('button', { name: 'View as plain text' }).click()
    await frameText(page).getByText('Plain version').waitFor({ timeout: WAIT })
    await viewer(page).getByRole('button', { name: 'View as HTML' }).waitFor()
    await screenshot(page, 'viewer-1920')

    const [printed] = await Promise.all([page.waitForEvent('popup'), viewer(page).getByRole('button', { name: 'Print' }).click()])
    await printed.locator('table.header').waitFor({ timeout: WAIT })
    assert.equal(await printed.title(), 'Both bodies')
    assert.match(await printed.locator('table.header').textContent(), /From:Max Ray <max@example\.test>/)
    assert.equal(await printed.locator('.body').textContent(), 'Plain version')
    assert.equal(await printed.locator('script').count(), 0)
  })

  it('runs nothing of a hostile message and shows its HTML attachment as text', async () => {
    const page = await openInbox({ delay: -1, viewport: { width: 1024, height: 768 } })
    const start = page.url()
    await open(page, 'Hostile')
    await frameText(page).getByText('Hostile words').waitFor({ timeout: WAIT })
    await screenshot(page, 'viewer-1024')
    await frameText(page).getByText('click me').click()
    await page.waitForTimeout(0)
    assert.equal(await page.evaluate(() => window.__pwned), undefined)
    assert.equal(page.url(), start, 'the page did not navigate')
    assert.equal(await page.frameLocator('[data-component=EmailViewer] iframe').locator('script, meta[http-equiv]').count(), 0)

    const strip = viewer(page).locator('[data-attachment="page.html"]')
    const [popup] = await Promise.all([page.waitForEvent('popup'), strip.getByRole('button', { name: 'View in browser' }).click()])
    await popup.waitForLoadState()
    const shown = await popup.evaluate(() => ({ text: document.body.innerText, title: document.title, scripts: document.scripts.length }))
    assert.match(shown.text, /<script>/, 'the page arrives as its text')
    assert.equal(shown.scripts, 0)
    assert.notEqual(shown.title, 'ran')
    assert.equal(await page.evaluate(() => window.__pwned), undefined)
  })

  it('opens an attached message and downloads an attachment', async () => {
    const page = await openInbox({ delay: -1 })
    await open(page, 'Forwarded one')
    await viewer(page).locator('[data-attachments]').getByRole('button', { name: 'Open email' }).click()
    const dialog = page.getByRole('dialog')
    await dialog.getByText('Inner subject').first().waitFor({ timeout: WAIT })
    await dialog.frameLocator('iframe').getByText('Inner words').waitFor({ timeout: WAIT })
    await page.keyboard.press('Escape')

    await open(page, 'Notes attached')
    // A file under a kilobyte is told in bytes, never as "0 KB".
    for (const [name, size] of [
      ['notes.txt', '2.0 KB'],
      ['tiny.txt', '33 B'],
    ]) {
      const shown = viewer(page).locator(`[data-attachment="${name}"]`)
      assert.equal(await shown.getAttribute('title'), `${name} (${size})`)
      await shown.getByText(size, { exact: true }).waitFor()
    }
    await screenshot(page, 'viewer-attachment-sizes-1920')
    const tile = viewer(page).locator('[data-attachment="notes.txt"]')
    const [download] = await Promise.all([page.waitForEvent('download'), tile.getByRole('button', { name: 'Download' }).click()])
    assert.equal(download.suggestedFilename(), 'notes.txt')
    const { readFile } = await import('node:fs/promises')
    assert.equal(await readFile(await download.path(), 'utf8'), 'line one\nline two\n')
  })

  // The body's frame is as tall as the room it gets: the attachments must not end up below it,
  // out of sight, however long the message.
  const LONG_LETTER = {
    from: 'Nina <nina@example.test>',
    subject: 'Long letter',
    date: '20260106T090000',
    mime: `<MIME type="multipart" subtype="mixed">${part('text', 'plain', '1', Array.from({ length: 80 }, (_, n) => `Line ${n + 1} of the letter`).join('\n'))}${part('text', 'plain', '2', '', ' disposition="attachment" Disposition-filename="notes.txt" estimatedSize="2048"')}</MIME>`,
  }
  for (const viewport of [
    { width: 1024, height: 768 },
    { width: 1920, height: 900 },
  ]) {
    it(`keeps the subject and the attachments of a long message in sight at ${viewport.width} px`, async () => {
      const page = await openInbox({ delay: -1, viewport, messages: [LONG_LETTER] })
      await open(page, 'Long letter')
      await frameText(page).getByText('Line 80 of the letter').waitFor({ state: 'attached', timeout: WAIT })
      await viewer(page).locator('[data-attachment="notes.txt"]').getByRole('button', { name: 'Download' }).waitFor()
      const placed = await page.evaluate(() => {
        const pane = document.querySelector('[data-component=EmailViewer]').getBoundingClientRect()
        const inPane = (selector) => {
          const box = document.querySelector(`[data-component=EmailViewer] ${selector}`).getBoundingClientRect()
          return box.top >= pane.top && box.bottom <= Math.min(pane.bottom, window.innerHeight) && box.height > 0
        }
        return { subject: inPane('[data-field=subject]'), body: inPane('iframe'), attachment: inPane('[data-attachment="notes.txt"]') }
      })
      await screenshot(page, `viewer-attachments-${viewport.width}`)
      assert.deepEqual(placed, { subject: true, body: true, attachment: true })
    })
  }

  // Where the labelled buttons do not fit, they show their icons alone and keep their names.
  for (const [width, labelled] of [
    [1024, false],
    [1920, true],
  ]) {
    it(`keeps the message actions to one row at ${width} px`, async () => {
      const page = await openInbox({ delay: -1, viewport: { width, height: 768 } })
      await open(page, 'Plain hello')
      const toolbar = viewer(page).getByRole('toolbar')
      // One row: every button's top lies above every button's bottom.
      const { lowestTop, highestBottom } = await toolbar.getByRole('button').evaluateAll((buttons) => {
        const boxes = buttons.map((button) => button.getBoundingClientRect())
        return { lowestTop: Math.max(...boxes.map((box) => box.top)), highestBottom: Math.min(...boxes.map((box) => box.bottom)) }
      })
      await screenshot(page, `viewer-toolbar-${width}`)
      assert.ok(lowestTop < highestBottom, 'one row of buttons')
      assert.equal(await toolbar.getByText('Reply All', { exact: true }).count(), labelled ? 1 : 0)
      await toolbar.getByRole('button', { name: 'Reply All' }).click()
      await page.locator('[data-composer]').waitFor()
    })
  }

  for (const [delay, expectRead] of [
    [-1, false],
    [0, true],
    [1000, true],
  ]) {
    it(`with the mark-read delay ${delay} ${expectRead ? 'marks the message read' : 'leaves it unread'}`, async () => {
      const page = await openInbox({ delay })
      await open(page, 'Plain hello')
      await frameText(page).getByText('Hello there, plain words').waitFor({ timeout: WAIT })
      if (expectRead) {
        await eventually(async () => (await serverFlags('Plain hello'))?.includes('Seen'), 'Seen on the server')
        assert.equal(await row(page, 'Plain hello').getAttribute('data-read'), 'true')
      } else {
        // Another message's read shows the pane has settled; the first stays unread.
        await open(page, 'Both bodies')
        await frameText(page).locator('b', { hasText: 'Bold HTML' }).waitFor({ timeout: WAIT })
        assert.equal(await row(page, 'Plain hello').getAttribute('data-read'), 'false')
        assert.deepEqual(await serverFlags('Plain hello'), [])
      }
    })
  }
})

describe('the more menu', () => {
  // In a narrow pane the toolbar wraps and the more button starts its own line at the left.
  for (const width of [1024, 1400]) {
    it(`opens inside the reading pane and marks the message unread (${width} px)`, async () => {
      const page = await openInbox({ delay: -1, viewport: { width, height: 800 } })
      await open(page, 'Notes attached')
      await viewer(page).getByRole('button', { name: 'More' }).click()
      const item = page.getByRole('menuitem', { name: 'Mark as Unread' })
      await item.waitFor()
      const [pane, box] = [await viewer(page).boundingBox(), await item.boundingBox()]
      assert.ok(box.x >= pane.x && box.x + box.width <= pane.x + pane.width, `menu ${JSON.stringify(box)} inside pane ${JSON.stringify(pane)}`)
      await screenshot(page, `viewer-more-menu-${width}`)
      await item.click()
      await eventually(async () => (await serverFlags('Notes attached')).length === 0, 'the message unread on the server')
    })
  }
})

describe('refusals', () => {
  it('tells a refused redirect and a refused mark, and leaves the message as it was', async () => {
    const page = await openInbox({ delay: 0 })
    await sim.control('POST', '/__sim/config', {
      requestFaults: [
        { request: 'messageMark', errorText: 'Mailbox is read-only' },
        { request: 'messageRedirect', errorText: 'Relaying denied' },
      ],
    })
    await open(page, 'Plain hello')
    await frameText(page).getByText('Hello there, plain words').waitFor({ timeout: WAIT })
    await eventually(async () => (await row(page, 'Plain hello').getAttribute('data-read')) === 'false' && (await sim.log()).some((entry) => entry.body.includes('<messageMark')), 'the refused mark')
    assert.deepEqual(await serverFlags('Plain hello'), [])

    await viewer(page).getByRole('button', { name: 'More' }).click()
    await page.getByRole('menuitem', { name: 'Redirect To' }).click()
    await page.getByPlaceholder('Enter recipient address').fill('otto@example.test')
    const alerted = new Promise((done) => page.once('dialog', async (shown) => done(shown.message()) || shown.accept()))
    await page.locator('[data-redirect-bar]').getByRole('button', { name: 'Redirect', exact: true }).click()
    assert.equal(await alerted, 'Relaying denied')
    assert.equal(await page.getByPlaceholder('Enter recipient address').inputValue(), 'otto@example.test', 'the bar stays for another try')
  })
})

describe('saving an attachment to the file storage', () => {
  it('chooses a folder in the dialog and writes the part there', async () => {
    const page = await openInbox({ delay: -1 })
    await sim.control('POST', '/__sim/storage', { user: 'anna', dirs: ['Docs', 'Docs/Old'] })
    await open(page, 'Notes attached')
    await viewer(page).locator('[data-attachment="notes.txt"]').getByRole('button', { name: 'Save to Files' }).click()
    const dialog = page.getByRole('dialog', { name: 'Save to Files' })
    await dialog.locator('[data-folder="/Docs"]').click()
    assert.equal((await dialog.locator('[data-save-target]').textContent()).trim(), 'Save to: /Docs/notes.txt')
    const alerted = new Promise((done) => page.once('dialog', async (shown) => done(shown.message()) || shown.accept()))
    await dialog.getByRole('button', { name: 'Save', exact: true }).click()
    assert.equal(await alerted, 'Saved "notes.txt" to Files')
    const storage = await sim.control('GET', '/__sim/storage?user=anna')
    assert.equal(storage.files['Docs/notes.txt'] ?? storage.files['/Docs/notes.txt'], 'line one\nline two\n')
  })
})

describe('S/MIME in the viewer', () => {
  const SIGNED_MIME = `<MIME type="multipart" subtype="signed" Type-micalg="sha-256">${part('text', 'plain', '1.1', 'Signed words')}<MIME type="application" subtype="pkcs7-signature" partID="2" disposition="attachment" Disposition-filename="smime.p7s"/></MIME>`
  const messages = [
    { from: 'Ann Lee <ann@example.test>', subject: 'Verified', date: '20260101T090000', mime: SIGNED_MIME, smime: { subject: 'ann@example.test', commonName: 'Ann Lee', base64: 'MIIBann' } },
    { from: 'Ann Lee <ann@example.test>', subject: 'Unchecked', date: '20260102T090000', mime: SIGNED_MIME },
    {
      from: 'Ann Lee <ann@example.test>',
      subject: 'Locked',
      date: '20260103T090000',
      mime: '<MIME type="application" subtype="x-pkcs7-mime" partID="1" disposition="attachment" Disposition-filename="smime.p7m"/>',
      decrypted: part('text', 'plain', '1', 'Secret words'),
    },
    // Signed by someone else than the sender: its certificate is never offered.
    { from: 'Bo <bo@example.test>', subject: 'Other signer', date: '20260104T090000', mime: SIGNED_MIME, smime: { subject: 'mallory@example.test', commonName: 'Bo', base64: 'MIIBmallory' } },
  ]

  it('calls a signature verified only when the server checked it, and offers to keep the certificate of the sender who signed', async () => {
    const page = await openInbox({ delay: -1, messages, contacts: [] })
    await open(page, 'Verified')
    await viewer(page).locator('[data-smime-verified]').waitFor({ timeout: WAIT })
    assert.match(await viewer(page).locator('[data-smime-verified]').textContent(), /Content unaltered, verified by:\s+Ann Lee <ann@example\.test>\s+\(sha-256\)/)
    assert.equal(await viewer(page).locator('[data-smime=signed]').count(), 1)

    const offer = page.getByRole('dialog', { name: 'Add to Contacts' })
    await offer.waitFor({ timeout: WAIT })
    assert.equal(await offer.getByLabel('First Name', { exact: true }).inputValue(), 'Ann')
    assert.equal(await offer.getByLabel('Last Name', { exact: true }).inputValue(), 'Lee')
    assert.equal(await offer.getByLabel('Email').inputValue(), 'ann@example.test')
    await offer.getByRole('button', { name: 'Swap first and last name' }).click()
    assert.equal(await offer.getByLabel('First Name', { exact: true }).inputValue(), 'Lee')
    await screenshot(page, 'viewer-certificate-offer-1920')
    await offer.getByRole('button', { name: 'Save Contact' }).click()
    await offer.waitFor({ state: 'detached', timeout: WAIT })
    const contacts = await sim.control('GET', '/__sim/mailbox?user=anna&path=Contacts')
    assert.equal(contacts.messages.length, 1)
    assert.match(contacts.messages[0].vcard, /<FN><VALUE>Lee Ann<\/VALUE><\/FN>.*<EMAIL><VALUE>ann@example\.test<\/VALUE><\/EMAIL><KEY><X509\/><BINVAL>MIIBann<\/BINVAL><\/KEY>/)

    await open(page, 'Unchecked')
    await frameText(page).getByText('Signed words').waitFor({ timeout: WAIT })
    assert.equal(await viewer(page).locator('[data-smime=unverified]').count(), 1)
    assert.equal(await viewer(page).locator('[data-smime-verified], [data-smime=signed]').count(), 0)

    await open(page, 'Other signer')
    await frameText(page).getByText('Signed words').waitFor({ timeout: WAIT })
    assert.equal(await page.getByRole('dialog').count(), 0)
  })

  it('unlocks the key of a locked message with the password asked for masked, and reads it then', async () => {
    const page = await openInbox({ delay: -1, messages, smime: { storagePassword: 'store-pw' } })
    await open(page, 'Locked')
    await viewer(page).locator('[data-locked-notice]').getByRole('button', { name: 'Unlock S/MIME Key' }).click()
    const field = page.getByLabel('Enter your S/MIME storage password to unlock signing/encryption:')
    assert.equal(await field.getAttribute('type'), 'password')
    await field.fill('wrong')
    const alerted = new Promise((done) => page.once('dialog', async (dialog) => done(dialog.message()) || dialog.accept()))
    await page.locator('[data-dialog=unlock-message]').getByRole('button', { name: 'Unlock S/MIME Key' }).click()
    assert.equal(await alerted, 'Failed to unlock S/MIME key. Check your password.')
    await viewer(page).locator('[data-locked-notice]').waitFor()

    await field.fill('store-pw')
    await page.locator('[data-dialog=unlock-message]').getByRole('button', { name: 'Unlock S/MIME Key' }).click()
    await frameText(page).getByText('Secret words').waitFor({ timeout: WAIT })
    assert.equal(await viewer(page).locator('[data-locked-notice]').count(), 0)
  })
})

describe('conversations and full screen', () => {
  it('steps through the list in full screen by keyboard and closes with Escape', async () => {
    const page = await openInbox({ delay: -1 })
    await open(page, 'Hostile')
    await viewer(page).getByRole('button', { name: 'Full screen view' }).click()
    const overlay = page.locator('[data-full-screen-viewer]')
    await overlay.waitFor({ timeout: WAIT })
    assert.equal((await overlay.locator('[data-position]').textContent()).trim(), '3 / 5')
    const toolbar = overlay.getByRole('toolbar')
    const names = await toolbar.getByRole('button').evaluateAll((all) => all.map((button) => button.getAttribute('aria-label') || button.textContent.trim()))
    assert.deepEqual(names, ['Close (Esc)', 'Reply', 'Reply All', 'Forward', 'Print', 'Star', 'Archive', 'Delete', 'Previous email', 'Next email'])
    assert.equal(await toolbar.getByRole('button', { name: 'Archive' }).isDisabled(), true, 'archiving has no action')
    // Full screen types a part by its name: the HTML page opens as text, nothing of it runs.
    const popup = page.waitForEvent('popup')
    await overlay.locator('[data-attachment="page.html"]').getByRole('button', { name: 'View', exact: true }).click()
    const shown = await popup
    await shown.waitForLoadState()
    assert.equal(await shown.evaluate(() => document.contentType), 'text/plain')
    assert.equal(await page.evaluate(() => window.__pwned), undefined)
    await shown.close()
    await page.setViewportSize({ width: 1024, height: 800 })
    await screenshot(page, 'viewer-full-screen-1024')
    await page.setViewportSize({ width: 1920, height: 900 })
    await page.keyboard.press('ArrowDown')
    await overlay.locator('[data-full-screen-title]', { hasText: 'Both bodies' }).waitFor({ timeout: WAIT })
    await overlay.frameLocator('iframe').locator('b', { hasText: 'Bold HTML' }).waitFor({ timeout: WAIT })
    await page.keyboard.press('ArrowDown')
    await overlay.locator('[data-full-screen-title]', { hasText: 'Plain hello' }).waitFor({ timeout: WAIT })
    assert.equal(await overlay.getByRole('button', { name: 'Next email' }).isDisabled(), true)
    await page.keyboard.press('ArrowDown')
    assert.equal((await overlay.locator('[data-position]').textContent()).trim(), '5 / 5', 'the last message stays')
    await page.keyboard.press('ArrowLeft')
    await overlay.locator('[data-full-screen-title]', { hasText: 'Both bodies' }).waitFor({ timeout: WAIT })
    await screenshot(page, 'viewer-full-screen-1920')
    await page.keyboard.press('Escape')
    await overlay.waitFor({ state: 'detached', timeout: WAIT })
    await viewer(page).locator('[data-field=subject]', { hasText: 'Both bodies' }).waitFor()
  })

  it('shows a thread of three as cards with the newest open, and opens them all', async () => {
    const longBody = ['First proposal', ...Array.from({ length: 30 }, (_, n) => `Point ${n + 1} of the plan`)].join('\n')
    const thread = [
      { from: 'Bob Stone <bob@example.test>', to: ['anna@example.test'], subject: 'Plan', date: '20260201T090000', mime: part('text', 'plain', '1', longBody) },
      { from: 'Bob Stone <bob@example.test>', to: ['anna@example.test'], subject: 'Re: Plan', date: '20260203T090000', mime: part('text', 'plain', '1', 'Third word') },
    ]
    browser = await openBrowser({ viewport: { width: 1920, height: 900 } })
    await sim.addUser({
      userName: 'anna',
      password: 'pw',
      realName: 'Anna Berg',
      mailboxes: {
        INBOX: thread,
        'Sent Items': [{ from: 'Anna Berg <anna@example.test>', to: ['bob@example.test'], subject: 'Re: Plan', date: '20260202T090000', mime: part('text', 'plain', '1', 'Second reply') }],
        Trash: [],
      },
      prefs: { Tervalo: JSON.stringify({ markReadDelay: -1 }) },
    })
    const page = browser.page
    await signIn(page, sim, { userName: 'anna', password: 'pw' })
    await page.locator('[data-message-row]').first().waitFor({ timeout: WAIT })
    await page.getByRole('button', { name: 'Conversation view' }).click()
    await page.locator('[data-thread-row]').first().click()
    const conversation = page.locator('[data-component=ConversationViewer]')
    await conversation.waitFor({ timeout: WAIT })
    assert.match(await conversation.locator('[data-thread-count]').textContent(), /^3 messages in conversation/)
    const cards = conversation.locator('[data-thread-card]')
    assert.equal(await cards.count(), 3)
    assert.deepEqual(await cards.evaluateAll((all) => all.map((card) => card.dataset.expanded)), ['false', 'false', 'true'])
    await cards.nth(2).frameLocator('iframe').getByText('Third word').waitFor({ timeout: WAIT })
    assert.equal(await cards.nth(1).getAttribute('data-own'), 'true', 'the sent reply is marked')

    await conversation.getByRole('button', { name: 'Expand all' }).click()
    await cards.nth(0).frameLocator('iframe').getByText('First proposal').waitFor({ timeout: WAIT })
    await cards.nth(1).frameLocator('iframe').getByText('Second reply').waitFor({ timeout: WAIT })
    assert.equal(await cards.nth(1).locator('[data-card-folder]').textContent(), 'Sent Items')
    // Each card's frame is as tall as its message: the long one shows all of it, the short ones no blank space.
    const frameFit = () =>
      cards.evaluateAll((all) =>
        all.map((card) => {
          const frame = card.querySelector('iframe')
          return { frame: frame.clientHeight, body: frame.contentDocument.body.scrollHeight }
        }),
      )
    await eventually(async () => (await frameFit()).every(({ frame, body }) => Math.abs(frame - body) <= 1), 'every card frame fits its message')
    const [long, short] = await frameFit()
    assert.ok(long.frame > 500, `the long message's frame is ${long.frame} px`)
    assert.ok(short.frame < 100, `the one-line message's frame is ${short.frame} px`)
    await screenshot(page, 'viewer-conversation')
    await page.setViewportSize({ width: 1024, height: 800 })
    await eventually(async () => (await frameFit()).every(({ frame, body }) => Math.abs(frame - body) <= 1), 'the frames follow a narrower window')
    await screenshot(page, 'viewer-conversation-1024')
    await conversation.getByRole('button', { name: 'Close' }).click()
    await page.locator('[data-component=EmailViewer]').waitFor({ timeout: WAIT })
  })
})
