// Drafts of a composer in the server account's drafts mailbox. Each save replaces
// the draft saved before, so one composer leaves at most one draft.
//
// Files from this computer are uploaded on the way, as for a send.
import { getFolderHandle } from '../list'
import { getAutoSavePeriod } from '../../core/prefs'
import { serializeXmlNode } from '../../core/engine/protocol'
import { getTARNELClient } from '../../core/tarnel'
import type { ComposeAttachment } from './composerWindows'
import { draftsMailbox, isStoredDraft } from './draftsMailbox'
import { buildEmailRequestXml, type OutgoingMessage } from './serverSend'

export { draftsMailbox }

export type DraftSaveState = 'idle' | 'modified' | 'saving' | 'saved' | 'error'

export interface DraftFields {
  to: string[]
  cc: string[]
  bcc: string[]
  subject: string
  body: string
  attachments: readonly ComposeAttachment[]
}

/** Which attachment an entry is, whatever its source; a list of these tells an added or removed file. */
function attachmentIdentity(entry: ComposeAttachment): string {
  return [entry.name, entry.size, entry.serverPath ?? '', entry.mailbox ?? '', entry.uid ?? '', entry.partId ?? ''].join('\u0000')
}

/**
 * What counts as a change of a draft: the addresses, the subject, the editor content
 * and the attachments (a file added after a save must reach the stored draft too).
 */
export function draftSnapshot(fields: DraftFields): string {
  return JSON.stringify({
    to: fields.to,
    cc: fields.cc,
    bcc: fields.bcc,
    subject: fields.subject,
    body: fields.body,
    attachments: fields.attachments.map(attachmentIdentity),
  })
}

export function hasUnsavedChanges(fields: DraftFields, savedSnapshot: string): boolean {
  return draftSnapshot(fields) !== savedSnapshot
}

/** Stores the message as the composer's draft; the new UID, or null when it could not be stored. */
export async function saveDraftMessage(message: OutgoingMessage): Promise<number | null> {
  const { signMessage, encryptMessage } = message
  try {
    message.signMessage = false
    message.encryptMessage = false
    for (const spec of message.attachments ?? []) {
      if ((spec.kind === 'stored' || spec.kind === 'message') && spec.UID !== undefined) spec.mailbox = await getFolderHandle(spec.mailbox)
    }
    const [email] = buildEmailRequestXml(message)._children!
    const { data } = await getTARNELClient().request('messageAppend', {
      folder: await getFolderHandle(draftsMailbox()),
      flags: 'Draft,Seen',
      report: 'uid',
      replacesUID: isStoredDraft(message.draftUID, message.draftMailbox) ? String(message.draftUID) : undefined,
      body: serializeXmlNode(email),
    })
    const added = data.find(
      (element) => (element._tagName === 'messageAdded' || element._tagName === 'messageAppend') && typeof element.UID === 'string',
    )
    const uid = added ? Number.parseInt(added.UID as string, 10) : Number.NaN
    return Number.isNaN(uid) ? null : uid
  } catch {
    return null
  } finally {
    message.signMessage = signMessage
    message.encryptMessage = encryptMessage
  }
}

export interface AutosaveTimer {
  /** (Re)arms the timer for one period of the AutoSavePeriod preference; a period of 0 or less arms nothing. */
  schedule(): void
  stop(): void
}

/** The composer's autosave: each tick runs `tick` to its end, then arms the next one. */
export function createAutosaveTimer(tick: () => Promise<void>): AutosaveTimer {
  let timer: ReturnType<typeof setTimeout> | undefined
  let stopped = false
  const timerApi: AutosaveTimer = {
    schedule() {
      clearTimeout(timer)
      timer = undefined
      const seconds = getAutoSavePeriod()
      if (stopped || !(seconds > 0)) return
      timer = setTimeout(async () => {
        try {
          await tick()
        } finally {
          timerApi.schedule()
        }
      }, seconds * 1000)
    },
    stop() {
      stopped = true
      clearTimeout(timer)
    },
  }
  return timerApi
}
