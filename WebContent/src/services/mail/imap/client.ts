// The page's client of the native IMAP mode. Every function runs one native
// command over the command bridge; a page without the bridge reaches another
// bridge host's loopback HTTP API instead, with the same records. Failures
// reject with the command's (or the API's) error text.
//
// Anything on this computer can listen on the loopback port, and the page has
// no way to tell the real bridge host from an impostor: account secrets never
// go over it. Calls that would carry one are refused before any request.
import { invokeNative, isNativeShellHost } from '../../../platform/host'
import { createLoopbackApi, LOOPBACK_API_BASE } from './loopbackApi'
import type {
  AccountConfig,
  AccountSettings,
  AttachmentData,
  AttachmentPart,
  MailboxInfo,
  MessageDetail,
  MessageSummary,
  OutgoingMessage,
  SendOutcome,
  SendRequest,
} from './records'

export type * from './records'

/** How long `isBridgeRunning` waits for the loopback API before it answers false. */
export const BRIDGE_PROBE_TIMEOUT_MS = 2000

/** The limit the page lists a mailbox with: in effect every message. */
export const ALL_MESSAGES_LIMIT = 999999

const SEND_DEFAULTS: Pick<SendRequest, 'bcc' | 'attachments' | 'save_to_sent' | 'sign_message' | 'encrypt_message'> = {
  bcc: [],
  attachments: [],
  save_to_sent: true,
  sign_message: false,
  encrypt_message: false,
}

/** The caller's message over the defaults; a key given as undefined counts as not given. */
export function withSendDefaults(message: OutgoingMessage): SendRequest {
  const given = Object.fromEntries(Object.entries(message).filter(([, value]) => value !== undefined)) as OutgoingMessage
  return { ...SEND_DEFAULTS, ...given }
}

// Every path segment is encoded, the account id and UID too: they come from
// answers of the other host, and a raw "/" or ".." there would aim the request
// at another resource. Valid ids (UUIDs) and UIDs (digits) encode to themselves.
const segment = encodeURIComponent
const accountPath = (id: string) => `/accounts/${segment(id)}`
const mailboxPath = (id: string, mailbox: string) => `${accountPath(id)}/mailboxes/${segment(mailbox)}`
const messagePath = (id: string, mailbox: string, uid: string) => `${mailboxPath(id, mailbox)}/messages/${segment(uid)}`

/** Why an account with a secret is not handed to the loopback API. */
export const LOOPBACK_SECRET_REFUSED =
  'Account passwords are only handed to the desktop program: the IMAP bridge on the loopback port is not paired with this page'

const SECRET_FIELDS = ['password', 'smime_p12_password', 'oauth2_token'] as const

function carriesSecret(config: AccountSettings): boolean {
  return SECRET_FIELDS.some((field) => typeof config[field] === 'string' && config[field] !== '')
}

function searchQuery(query: string, mailbox?: string | null, field?: string | null): string {
  let text = `q=${segment(query)}`
  if (field != null) text += `&field=${segment(field)}`
  if (mailbox != null) text += `&mailbox=${segment(mailbox)}`
  return text
}

export function createImapClient(apiBase: string = LOOPBACK_API_BASE) {
  const api = createLoopbackApi(apiBase)
  const native = isNativeShellHost

  return {
    async addAccount(config: AccountSettings): Promise<string> {
      const withType = { ...config, account_type: 'standard' as const }
      if (!native() && carriesSecret(config)) throw LOOPBACK_SECRET_REFUSED
      const answer = native()
        ? await invokeNative<{ id: string }>('imap_add_account', { config: withType })
        : await api.call<{ id: string }>('POST', '/accounts', withType)
      if (typeof answer?.id !== 'string') throw 'Invalid answer from the IMAP bridge: no account id'
      return answer.id
    },

    async updateAccount(id: string, config: AccountSettings): Promise<unknown> {
      const withType = { ...config, account_type: 'standard' as const }
      if (!native() && carriesSecret(config)) throw LOOPBACK_SECRET_REFUSED
      if (native()) return invokeNative('imap_update_account', { accountId: id, config: withType })
      return api.call('PUT', accountPath(id), withType)
    },

    removeAccount(id: string): Promise<unknown> {
      if (native()) return invokeNative('imap_remove_account', { accountId: id })
      return api.call('DELETE', accountPath(id))
    },

    listAccounts(): Promise<AccountConfig[]> {
      if (native()) return invokeNative('imap_list_accounts')
      return api.call('GET', '/accounts')
    },

    getMailboxes(id: string): Promise<MailboxInfo[]> {
      if (native()) return invokeNative('imap_list_mailboxes', { accountId: id })
      return api.call('GET', `${accountPath(id)}/mailboxes`)
    },

    getMessages(id: string, mailbox: string, limit: number = ALL_MESSAGES_LIMIT): Promise<MessageSummary[]> {
      if (native()) return invokeNative('imap_list_messages', { accountId: id, mailbox, limit })
      return api.call('GET', `${mailboxPath(id, mailbox)}/messages?limit=${segment(String(limit))}`)
    },

    getMessage(id: string, mailbox: string, uid: string): Promise<MessageDetail> {
      if (native()) return invokeNative('imap_get_message', { accountId: id, mailbox, uid })
      return api.call('GET', messagePath(id, mailbox, uid))
    },

    deleteMessagesBatch(id: string, mailbox: string, uids: string[]): Promise<unknown> {
      if (native()) return invokeNative('imap_delete_messages_batch', { accountId: id, mailbox, uids })
      return api.call('POST', `${mailboxPath(id, mailbox)}/messages/delete-batch`, { uids })
    },

    moveMessage(id: string, mailbox: string, uid: string, target: string): Promise<unknown> {
      if (native()) return invokeNative('imap_move_message', { accountId: id, mailbox, uid, target })
      return api.call('POST', `${messagePath(id, mailbox, uid)}/move`, { target })
    },

    moveMessagesBatch(id: string, mailbox: string, uids: string[], target: string): Promise<unknown> {
      if (native()) return invokeNative('imap_move_messages_batch', { accountId: id, mailbox, uids, target })
      return api.call('POST', `${mailboxPath(id, mailbox)}/messages/move-batch`, { uids, target })
    },

    setFlags(id: string, mailbox: string, uid: string, flags: string[]): Promise<unknown> {
      if (native()) return invokeNative('imap_set_flags', { accountId: id, mailbox, uid, flags })
      return api.call('POST', `${messagePath(id, mailbox, uid)}/flags`, { flags })
    },

    setFlagsBatch(id: string, mailbox: string, uids: string[], flags: string[]): Promise<unknown> {
      if (native()) return invokeNative('imap_set_flags_batch', { accountId: id, mailbox, uids, flags })
      return api.call('POST', `${mailboxPath(id, mailbox)}/messages/flags-batch`, { uids, flags })
    },

    searchMessages(id: string, query: string, mailbox?: string | null, field?: string | null): Promise<MessageSummary[]> {
      if (native()) {
        return invokeNative('imap_search_messages', { accountId: id, q: query, field: field ?? null, mailbox: mailbox ?? null })
      }
      return api.call('GET', `${accountPath(id)}/search?${searchQuery(query, mailbox, field)}`)
    },

    sendMessage(id: string, message: OutgoingMessage): Promise<SendOutcome> {
      const msg = withSendDefaults(message)
      if (native()) return invokeNative('imap_send_message', { accountId: id, msg })
      return api.call('POST', `${accountPath(id)}/send`, msg)
    },

    getAttachmentBase64(id: string, mailbox: string, uid: string, partId: string): Promise<AttachmentData> {
      if (native()) return invokeNative('imap_get_attachment', { accountId: id, mailbox, uid, partId })
      return api.call('GET', `${messagePath(id, mailbox, uid)}/attachment/${segment(partId)}`)
    },

    async getAttachmentsBatch(id: string, mailbox: string, uid: string, partIds: string[]): Promise<AttachmentPart[]> {
      if (native()) {
        // The program answers {"attachments": [...]}, one entry per part id in their order.
        const answer = await invokeNative<{ attachments?: AttachmentPart[] }>('imap_get_attachments_batch', { accountId: id, mailbox, uid, partIds })
        return answer?.attachments ?? []
      }
      return api.call('POST', `${messagePath(id, mailbox, uid)}/attachments`, { part_ids: partIds })
    },

    /** True in the desktop program; elsewhere whether the loopback API answers in time. */
    async isBridgeRunning(): Promise<boolean> {
      if (native()) return true
      return api.answers('/accounts', BRIDGE_PROBE_TIMEOUT_MS)
    },
  }
}

export type ImapClient = ReturnType<typeof createImapClient>

const client = createImapClient()

export const {
  addAccount,
  updateAccount,
  removeAccount,
  listAccounts,
  getMailboxes,
  getMessages,
  getMessage,
  deleteMessagesBatch,
  moveMessage,
  moveMessagesBatch,
  setFlags,
  setFlagsBatch,
  searchMessages,
  sendMessage,
  getAttachmentBase64,
  getAttachmentsBatch,
  isBridgeRunning,
} = client
