// The store "imap": the desktop program's own IMAP accounts, the chosen account
// and mailbox and that mailbox's messages. The mail store reads this list in
// place of its own while the mode is on, and changes its entries through this
// store's actions; the desktop program's "imap_event" announces new mail, and
// the shown mailbox is then listed again.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { listen, type UnlistenFn } from '../platform/event'
import * as imap from '../services/mail/imap/client'
import type { AccountConfig, ImapAddress, MailboxInfo, MessageSummary } from '../services/mail/imap/client'
import { useMailStore } from './mail'
import type { MailListEntry } from './mailStore/types'

export const IMAP_EVENT = 'imap_event'
const REFRESHING_EVENT_TYPES = new Set(['new_mail', 'mailbox_changed'])

export function nativeFolderPath(accountId: string, mailbox: string): string {
  return '__imap__/' + accountId + '/' + mailbox
}

function addressText({ name, email }: ImapAddress): string {
  return name ? `${name} <${email}>` : email
}

/** A listed message in the mail list's shape. */
export function toListEntry(accountId: string, message: MessageSummary): MailListEntry {
  const flags = message.flags ?? []
  return {
    uid: message.uid,
    folder: nativeFolderPath(accountId, message.mailbox),
    from: (message.from ?? []).map(addressText).join(', '),
    to: (message.to ?? []).map(addressText).join(', '),
    cc: (message.cc ?? []).map(addressText).join(', '),
    toList: (message.to ?? []).map((address) => address.email),
    ccList: (message.cc ?? []).map((address) => address.email),
    subject: message.subject,
    date: new Date(message.date),
    size: message.size,
    flags,
    hasAttachment: message.has_attachments,
    read: flags.includes('Seen'),
    flagged: flags.includes('Flagged'),
    preview: message.preview || '',
  }
}

interface ImapEventPayload {
  type?: unknown
  account_id?: unknown
  mailbox?: unknown
}

function readPayload(payload: unknown): ImapEventPayload | null {
  let value = payload
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value)
    } catch {
      return null
    }
  }
  return value !== null && typeof value === 'object' ? (value as ImapEventPayload) : null
}

export const useImapStore = defineStore('imap', () => {
  const accounts = ref<AccountConfig[]>([])
  const bridgeOnline = ref(false)
  const activeAccountId = ref<string | null>(null)
  const activeMailbox = ref<string | null>(null)
  const mailboxes = ref<MailboxInfo[]>([])
  const loading = ref(false)
  const isImapMode = ref(false)
  const emails = ref<MailListEntry[]>([])
  const selectedEmailUid = ref<string | null>(null)
  let unlisten: UnlistenFn | null = null

  const activeAccount = computed(() => accounts.value.find((account) => account.id === activeAccountId.value) ?? null)

  function onImapEvent(payload: unknown): void {
    const event = readPayload(payload)
    if (!event || typeof event.type !== 'string' || !REFRESHING_EVENT_TYPES.has(event.type)) return
    if (event.account_id !== activeAccountId.value || event.mailbox !== activeMailbox.value) return
    void refreshMailbox()
  }

  async function init(): Promise<void> {
    try {
      bridgeOnline.value = await imap.isBridgeRunning()
      if (!bridgeOnline.value) return
      accounts.value = await imap.listAccounts()
    } catch {
      return
    }
    unlisten?.()
    unlisten = null
    try {
      unlisten = await listen(IMAP_EVENT, (event) => onImapEvent(event.payload))
    } catch {
      // without the event the list is refreshed only when the user asks
    }
  }

  /** The messages of a mailbox, or null when the selection moved on meanwhile. */
  async function fetchList(accountId: string, mailbox: string): Promise<MailListEntry[] | null> {
    const listed = await imap.getMessages(accountId, mailbox, imap.ALL_MESSAGES_LIMIT)
    if (activeAccountId.value !== accountId || activeMailbox.value !== mailbox) return null
    return listed.map((message) => toListEntry(accountId, message))
  }

  async function selectMailbox(path: string): Promise<void> {
    const accountId = activeAccountId.value
    if (!accountId) return
    activeMailbox.value = path
    isImapMode.value = true
    selectedEmailUid.value = null
    loading.value = true
    useMailStore().showNativeMailbox(nativeFolderPath(accountId, path))
    try {
      const list = await fetchList(accountId, path)
      if (list) emails.value = list
    } catch {
      // the list stays as it was
    } finally {
      loading.value = false
    }
  }

  async function selectAccount(id: string): Promise<void> {
    activeAccountId.value = id
    isImapMode.value = true
    loading.value = true
    try {
      const listed = await imap.getMailboxes(id)
      if (activeAccountId.value !== id) return
      mailboxes.value = listed
      const inbox = mailboxes.value.find((mailbox) => mailbox.mailbox_type === 'inbox')
      if (inbox) await selectMailbox(inbox.path)
    } catch {
      // the account shows no mailboxes
    } finally {
      loading.value = false
    }
  }

  async function refreshMailbox(): Promise<void> {
    const accountId = activeAccountId.value
    const mailbox = activeMailbox.value
    if (!accountId || !mailbox) return
    try {
      const list = await fetchList(accountId, mailbox)
      if (!list) return
      // A message already opened keeps its content.
      const opened = new Map(emails.value.filter((entry) => entry.htmlBody || entry.textBody).map((entry) => [entry.uid, entry]))
      emails.value = list.map((entry) => {
        const earlier = opened.get(entry.uid)
        return earlier ? { ...entry, htmlBody: earlier.htmlBody, textBody: earlier.textBody, attachments: earlier.attachments } : entry
      })
    } catch {
      // the list stays as it was
    }
  }

  function exitImapMode(): Promise<void> {
    isImapMode.value = false
    activeAccountId.value = null
    activeMailbox.value = null
    selectedEmailUid.value = null
    mailboxes.value = []
    return useMailStore().showServerInbox()
  }

  /** Puts a message changed in the mail view (opened, marked) in place of its listed entry. */
  function replaceMessage(changed: MailListEntry): void {
    emails.value = emails.value.map((entry) => (entry.uid === changed.uid && entry.folder === changed.folder ? changed : entry))
  }

  /** Drops messages the mail view deleted or moved away. */
  function dropMessages(uids: readonly string[]): void {
    const gone = new Set(uids)
    emails.value = emails.value.filter((entry) => !gone.has(entry.uid))
  }

  return {
    accounts,
    bridgeOnline,
    activeAccountId,
    activeMailbox,
    mailboxes,
    loading,
    isImapMode,
    emails,
    selectedEmailUid,
    activeAccount,
    init,
    selectAccount,
    selectMailbox,
    refreshMailbox,
    exitImapMode,
    replaceMessage,
    dropMessages,
  }
})
