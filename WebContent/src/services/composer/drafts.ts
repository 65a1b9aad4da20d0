// Drafts of a composer in the server account's drafts mailbox. Each save replaces
// the draft saved before, so one composer leaves at most one draft.
//
// Not built here yet: the autosave timer and the upload of local files.
import { getFolderHandle } from '../mail'
import { prefText } from '../prefs'
import { serializeXmlNode } from '../engine'
import { getTARNELClient } from '../tarnel'
import { buildEmailRequestXml, type OutgoingMessage } from './serverSend'

export type DraftSaveState = 'idle' | 'modified' | 'saving' | 'saved' | 'error'

export interface DraftFields {
  to: string[]
  cc: string[]
  bcc: string[]
  subject: string
  body: string
}

/** What counts as a change of a draft: the addresses, the subject and the editor content. */
export function draftSnapshot(fields: DraftFields): string {
  return JSON.stringify({ to: fields.to, cc: fields.cc, bcc: fields.bcc, subject: fields.subject, body: fields.body })
}

export function hasUnsavedChanges(fields: DraftFields, savedSnapshot: string): boolean {
  return draftSnapshot(fields) !== savedSnapshot
}

export function draftsMailbox(): string {
  return prefText('DraftsBox') || 'Drafts'
}

/** Stores the message as the composer's draft; the new UID, or null when it could not be stored. */
export async function saveDraftMessage(message: OutgoingMessage): Promise<number | null> {
  const { signMessage, encryptMessage } = message
  try {
    message.signMessage = false
    message.encryptMessage = false
    for (const spec of message.attachments ?? []) {
      if (spec.kind !== 'storage' && spec.UID !== undefined) spec.mailbox = await getFolderHandle(spec.mailbox)
    }
    const [email] = buildEmailRequestXml(message)._children!
    const { data } = await getTARNELClient().request('messageAppend', {
      folder: await getFolderHandle(draftsMailbox()),
      flags: 'Draft,Seen',
      report: 'uid',
      replacesUID: message.draftUID === undefined ? undefined : String(message.draftUID),
      body: serializeXmlNode(email),
    })
    const added = data.find((element) => (element._tagName === 'messageAdded' || element._tagName === 'messageAppend') && typeof element.UID === 'string')
    const uid = added ? Number.parseInt(added.UID as string, 10) : Number.NaN
    return Number.isNaN(uid) ? null : uid
  } catch {
    return null
  } finally {
    message.signMessage = signMessage
    message.encryptMessage = encryptMessage
  }
}
