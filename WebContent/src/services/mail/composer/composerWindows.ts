// The open composer windows: one record per message being written, in creation
// order. The signed-in layout renders one composer per record; a minimised
// window stays mounted (hidden) so its editor and typed text survive.
import { computed, reactive } from 'vue'

/** A file attached in a composer; exactly one source is set. */
export interface ComposeAttachment {
  name: string
  size: number
  type?: string
  /** A file chosen on this computer. */
  file?: File
  /** A file of the server's file storage. */
  serverPath?: string
  /** A stored message (or, with `partId`, one of its parts). */
  mailbox?: string
  uid?: number | string
  partId?: string
  contentId?: string
  /** The stored message as a whole, attached as message/rfc822. */
  isCompleteMessage?: boolean
  uploadProgress?: number
  error?: string
}

export interface ForwardAttachment {
  partId: string
  name: string
  size: number
  type: string
  contentId?: string
  mailbox: string
  uid: number | string
}

export interface ReplyContext {
  from: string
  subject: string
  date: Date
  body: string
  messageId?: string
  references?: string
}

export interface ComposerDraft {
  to: string[]
  cc: string[]
  bcc: string[]
  subject: string
  body: string
  draftUID?: number
  draftMailbox?: string
  replyTo?: ReplyContext
  forwardAttachments?: ForwardAttachment[]
}

/** The title keys of a composer window. */
export type ComposerTitle = 'compose.newMessage' | 'viewer.editDraft' | 'viewer.reply' | 'viewer.replyAll' | 'viewer.forward'

/**
 * What a composer shows now, kept so that a composer mounted again (the signed-in
 * layout is mounted anew with every view) continues where it was instead of
 * opening its message a second time.
 */
export interface ComposerProgress {
  editorHtml: string
  quoted: string
}

export interface ComposerWindow {
  id: string
  draft: ComposerDraft
  isMinimized: boolean
  isFullScreen: boolean
  title: ComposerTitle
  attachments: ComposeAttachment[]
  fromEmail: string
  progress?: ComposerProgress
}

export interface NewComposerFields {
  to?: string[]
  cc?: string[]
  bcc?: string[]
  subject?: string
  body?: string
  draftUID?: number
  draftMailbox?: string
  /** A reopened draft's files, taken by reference from the stored draft. */
  forwardAttachments?: ForwardAttachment[]
}

export interface ReplyWindowFields {
  to: string
  cc?: string[]
  subject: string
  /** The answered message's own subject, kept in the reply context. */
  originalSubject: string
  from: string
  date: Date
  body: string
  messageId?: string
  references?: string
  replyAll?: boolean
}

export interface ForwardWindowFields {
  subject: string
  body: string
  forwardAttachments?: ForwardAttachment[]
}

export const composerWindows = reactive<ComposerWindow[]>([])
export const openComposerWindows = computed(() => composerWindows.filter((window) => !window.isMinimized))
export const minimizedComposerWindows = computed(() => composerWindows.filter((window) => window.isMinimized))

let runningNumber = 0

/** Unique even for two windows made in one millisecond: the running number differs. */
export function newComposerId(): string {
  runningNumber += 1
  return 'composer-' + runningNumber + '-' + Date.now()
}

function appendWindow(draft: ComposerDraft, title: ComposerTitle): string {
  const id = newComposerId()
  composerWindows.push({ id, draft, isMinimized: false, isFullScreen: false, title, attachments: [], fromEmail: '' })
  return id
}

export function openComposerWindow(fields: NewComposerFields = {}): string {
  const draft: ComposerDraft = {
    to: [...(fields.to ?? [])],
    cc: [...(fields.cc ?? [])],
    bcc: [...(fields.bcc ?? [])],
    subject: fields.subject ?? '',
    body: fields.body ?? '',
  }
  if (fields.draftUID !== undefined) draft.draftUID = fields.draftUID
  if (fields.draftMailbox !== undefined) draft.draftMailbox = fields.draftMailbox
  if (fields.forwardAttachments?.length) draft.forwardAttachments = fields.forwardAttachments.map((entry) => ({ ...entry }))
  return appendWindow(draft, fields.draftUID !== undefined ? 'viewer.editDraft' : 'compose.newMessage')
}

export function openReplyWindow(fields: ReplyWindowFields): string {
  const replyTo: ReplyContext = { from: fields.from, subject: fields.originalSubject, date: fields.date, body: fields.body }
  if (fields.messageId) replyTo.messageId = fields.messageId
  if (fields.references) replyTo.references = fields.references
  return appendWindow(
    { to: [fields.to], cc: [...(fields.cc ?? [])], bcc: [], subject: fields.subject, body: '', replyTo },
    fields.replyAll ? 'viewer.replyAll' : 'viewer.reply',
  )
}

export function openForwardWindow(fields: ForwardWindowFields): string {
  const draft: ComposerDraft = { to: [], cc: [], bcc: [], subject: fields.subject, body: fields.body }
  if (fields.forwardAttachments?.length) draft.forwardAttachments = fields.forwardAttachments.map((entry) => ({ ...entry }))
  return appendWindow(draft, 'viewer.forward')
}

export function getComposerWindow(id: string): ComposerWindow | undefined {
  return composerWindows.find((window) => window.id === id)
}

export function updateComposerDraft(id: string, partial: Partial<ComposerDraft>): void {
  const window = getComposerWindow(id)
  if (window) Object.assign(window.draft, partial)
}

export function setComposerAttachments(id: string, list: readonly ComposeAttachment[]): void {
  const window = getComposerWindow(id)
  if (window) window.attachments = [...list]
}

export function setComposerSender(id: string, fromEmail: string): void {
  const window = getComposerWindow(id)
  if (window) window.fromEmail = fromEmail
}

export function setComposerProgress(id: string, progress: ComposerProgress): void {
  const window = getComposerWindow(id)
  if (window) window.progress = { ...progress }
}

export function minimizeComposer(id: string): void {
  const window = getComposerWindow(id)
  if (window && !window.isMinimized) window.isMinimized = true
}

export function restoreComposer(id: string): void {
  const window = getComposerWindow(id)
  if (window && window.isMinimized) window.isMinimized = false
}

export function toggleComposerWindowFullScreen(id: string): void {
  const window = getComposerWindow(id)
  if (window) window.isFullScreen = !window.isFullScreen
}

export function closeComposerWindow(id: string): void {
  const index = composerWindows.findIndex((window) => window.id === id)
  if (index >= 0) composerWindows.splice(index, 1)
}

export function clearComposerWindows(): void {
  composerWindows.splice(0, composerWindows.length)
  runningNumber = 0
}
