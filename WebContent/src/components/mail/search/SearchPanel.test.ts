// The search form in the IMAP mode, over a stand-in for the desktop program's command bridge:
// it searches the external account's mailboxes and hands the hits to the page's search.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { $t, flattenMessages, registerLocale } from '../../../i18n'
import { enMessages } from '../../../i18n/en'
import { resetServerSearch, searchActive, searchResults } from '../../../services/mail/search'
import { useImapStore } from '../../../stores/imap'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import SearchPanel from './SearchPanel.vue'

function summary(uid: string, mailbox: string, date: string, flags: string[] = []) {
  return {
    uid,
    mailbox,
    subject: 'Subject ' + uid,
    from: [{ name: 'Ann', email: 'ann@example.test' }],
    to: [],
    cc: [],
    date,
    flags,
    size: 10,
    has_attachments: uid === '2',
    preview: '',
  }
}

function imapMode() {
  const store = useImapStore()
  store.isImapMode = true
  store.activeAccountId = 'acc-1'
  store.activeMailbox = 'INBOX'
  store.mailboxes = [
    { path: 'INBOX', name: 'INBOX', mailbox_type: 'inbox' },
    { path: 'Archive', name: 'Archive', mailbox_type: 'folder' },
  ] as typeof store.mailboxes
  return store
}

registerLocale('en', flattenMessages(enMessages))
beforeEach(() => setActivePinia(createPinia()))
afterEach(() => {
  removeNativeBridge()
  resetServerSearch()
})

describe('the search form in the IMAP mode', () => {
  it('searches the chosen mailboxes by text and by date, newest first, and closes', async () => {
    const invoke = installNativeBridge({
      imap_search_messages: ({ mailbox, q }) => {
        if (mailbox === 'Archive') throw 'SELECT: no such mailbox'
        return String(q).startsWith('SINCE')
          ? [summary('4', 'INBOX', '2025-03-02T08:00:00Z')]
          : [summary('1', 'INBOX', '2025-01-01T08:00:00Z'), summary('2', 'INBOX', '2025-02-01T08:00:00Z')]
      },
    })
    imapMode()
    const panel = mount(SearchPanel, { props: { mailboxes: [] }, global: { mocks: { $t } } })
    await flushPromises()
    expect(panel.get('[data-search-source]').text()).toBe('IMAP Search — External Account')
    expect(panel.get('[role=tab][aria-selected=false]:disabled').text()).toBe($t('search.label'))

    await panel.get('[data-search-text]').setValue('report')
    await panel.get('[data-search-field]').setValue('Subject')
    await panel.get('form').trigger('submit')
    await flushPromises()
    expect(invoke).toHaveBeenCalledWith('imap_search_messages', { accountId: 'acc-1', q: 'report', field: 'subject', mailbox: 'INBOX' })
    expect(searchActive.value).toBe(true)
    expect(searchResults.value.map((result) => [result.mailbox, result.uid, result.from, result.hasAttachment])).toEqual([
      ['__imap__/acc-1/INBOX', '2', 'Ann <ann@example.test>', true],
      ['__imap__/acc-1/INBOX', '1', 'Ann <ann@example.test>', false],
    ])
    expect(panel.emitted('close')).toHaveLength(1)

    // All mailboxes: a mailbox that fails is skipped.
    await panel
      .findAll('[role=tab]')
      .find((tab) => tab.text() === $t('mail.date'))!
      .trigger('click')
    const [from, to] = panel.findAll('input[type=date]')
    await from!.setValue('2025-03-01')
    await to!.setValue('2025-03-03')
    await panel
      .findAll('input[type=checkbox]')
      .find((box) => box.element.parentElement!.textContent!.includes($t('search.allMailboxes')))!
      .setValue(true)
    await panel.get('form').trigger('submit')
    await flushPromises()
    expect(invoke).toHaveBeenCalledWith('imap_search_messages', {
      accountId: 'acc-1',
      q: 'SINCE 1-Mar-2025 BEFORE 4-Mar-2025',
      field: 'raw',
      mailbox: 'Archive',
    })
    expect(invoke).toHaveBeenCalledWith('imap_search_messages', {
      accountId: 'acc-1',
      q: 'SINCE 1-Mar-2025 BEFORE 4-Mar-2025',
      field: 'raw',
      mailbox: 'INBOX',
    })
    expect(searchResults.value.map((result) => result.uid)).toEqual(['4'])
  })
})
