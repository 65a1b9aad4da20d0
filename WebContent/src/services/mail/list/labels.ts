// Message labels: coloured tags kept on messages as keyword flags. Five labels
// are built in; the user's own live in the account preference "MessageTags".
// This module holds the records and how they are shown, and sets and clears
// labels and the star on the server.
import { getTARNELClient } from '../../core/tarnel'
import { getFolderHandle } from './folders'
import { uidListBody } from './messageActions'

/** A label as the label list and the preference hold it. */
export interface EditableLabel {
  /** The keyword set on messages. */
  flag: string
  title: string
  /** #RRGGBB */
  color: string
  /** False for the built-in labels, which are never stored. */
  editable: boolean
}

/** What a label needs to be shown (a custom label of the preference, or a built-in one). */
export type LabelLike = Pick<EditableLabel, 'flag' | 'color'> & { title?: string }

/** A label as a message row shows it. */
export interface MessageLabel {
  id: string
  name: string
  flag: string
  color: string
  bgColor: string
}

export interface DefaultLabel {
  id: string
  flag: string
  name: string
  color: string
  bgColor: string
}

export const DEFAULT_LABELS: readonly DefaultLabel[] = Object.freeze([
  { id: '1', flag: '$Label1', name: 'Important', color: '#DC2626', bgColor: '#FEE2E2' },
  { id: '2', flag: '$Label2', name: 'Work', color: '#EA580C', bgColor: '#FFEDD5' },
  { id: '3', flag: '$Label3', name: 'Personal', color: '#16A34A', bgColor: '#DCFCE7' },
  { id: '4', flag: '$Label4', name: 'To Do', color: '#2563EB', bgColor: '#DBEAFE' },
  { id: '5', flag: '$Label5', name: 'Later', color: '#7C3AED', bgColor: '#EDE9FE' },
])

/** The colours offered for labels. */
export const LABEL_COLORS: readonly { name: string; color: string; bgColor: string }[] = Object.freeze([
  { name: 'Red', color: '#DC2626', bgColor: '#FEE2E2' },
  { name: 'Orange', color: '#EA580C', bgColor: '#FFEDD5' },
  { name: 'Yellow', color: '#CA8A04', bgColor: '#FEF9C3' },
  { name: 'Green', color: '#16A34A', bgColor: '#DCFCE7' },
  { name: 'Teal', color: '#0D9488', bgColor: '#CCFBF1' },
  { name: 'Blue', color: '#2563EB', bgColor: '#DBEAFE' },
  { name: 'Indigo', color: '#4F46E5', bgColor: '#E0E7FF' },
  { name: 'Purple', color: '#7C3AED', bgColor: '#EDE9FE' },
  { name: 'Pink', color: '#DB2777', bgColor: '#FCE7F3' },
  { name: 'Gray', color: '#4B5563', bgColor: '#F3F4F6' },
])

/** The colour of a new label and of a stored one that names none. */
export const DEFAULT_LABEL_COLOR = '#4B5563'

/** The built-in labels in the form of the label list. */
export function defaultEditableLabels(): EditableLabel[] {
  return DEFAULT_LABELS.map(({ flag, name, color }) => ({ flag, title: name, color, editable: false }))
}

export function toMessageLabel(label: LabelLike): MessageLabel {
  return { id: label.flag, name: label.title || label.flag, flag: label.flag, color: label.color, bgColor: label.color + '20' }
}

/** A flag list as given, or the server's text form "(a, b)". */
function flagList(flags: readonly string[] | string): string[] {
  if (typeof flags !== 'string') return [...flags]
  return flags
    .replace(/[()]/g, '')
    .split(',')
    .map((flag) => flag.trim())
    .filter((flag) => flag !== '')
}

/**
 * The labels to show for a message's flags: the built-in labels (a custom label
 * of the same flag taking its place), then the other custom labels, in that order.
 */
export function labelsForFlags(flags: readonly string[] | string, customLabels: readonly LabelLike[] = []): MessageLabel[] {
  const set = new Set(flagList(flags))
  const custom = new Map(customLabels.map((label) => [label.flag, label]))
  const candidates: LabelLike[] = defaultEditableLabels().map((label) => custom.get(label.flag) ?? label)
  const builtIn = new Set(DEFAULT_LABELS.map((label) => label.flag))
  candidates.push(...customLabels.filter((label) => !builtIn.has(label.flag)))
  return candidates.filter((label) => set.has(label.flag)).map(toMessageLabel)
}

async function markOne(mailbox: string, uid: string, flags: string, mode?: 'delete'): Promise<boolean> {
  try {
    const folder = await getFolderHandle(mailbox)
    await getTARNELClient().request('messageMark', { folder, flags, mode, requestBody: uidListBody([uid]) })
    return true
  } catch {
    return false
  }
}

/** Sets (or, with remove, clears) a label on one message; true when the server accepted. */
export function toggleMessageLabel(mailbox: string, uid: string, flag: string, remove: boolean): Promise<boolean> {
  return markOne(mailbox, uid, flag, remove ? 'delete' : undefined)
}

/** Stars or unstars one message; true when the server accepted. */
export function setMessageFlagged(mailbox: string, uid: string, flagged: boolean): Promise<boolean> {
  return markOne(mailbox, uid, flagged ? 'Flagged' : 'Unflagged')
}
