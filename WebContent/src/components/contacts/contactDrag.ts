// The drag data of a contact card: "application/json" with the contact's
// UID, name and address and the mailbox it comes from, read by group member
// lists and by other address books.

export const CONTACT_DRAG_TYPE = 'application/json'

export interface DraggedContact {
  uid: string
  name: string
  email: string
  mailbox: string
  handle: string
}

export function startContactDrag(event: DragEvent, contact: DraggedContact): void {
  if (!event.dataTransfer) return
  event.dataTransfer.effectAllowed = 'copyMove'
  event.dataTransfer.setData(CONTACT_DRAG_TYPE, JSON.stringify(contact))
}

function readDrag(event: DragEvent): Record<string, unknown> | null {
  try {
    const parsed: unknown = JSON.parse(event.dataTransfer?.getData(CONTACT_DRAG_TYPE) ?? '')
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : null
  } catch {
    return null
  }
}

/** A dropped contact as a group member: its address (or first address) and name; null without one. */
export function droppedContact(event: DragEvent): { name: string; email: string } | null {
  const data = readDrag(event)
  if (!data) return null
  const email =
    typeof data.email === 'string' && data.email ? data.email : Array.isArray(data.emails) && typeof data.emails[0] === 'string' ? data.emails[0] : ''
  if (!email) return null
  return { name: typeof data.name === 'string' ? data.name : '', email }
}

/** A dropped card of another book, for a move; null when the drop carries none. */
export function droppedCard(event: DragEvent): DraggedContact | null {
  const data = readDrag(event)
  if (!data || typeof data.uid !== 'string' || typeof data.mailbox !== 'string' || typeof data.handle !== 'string') return null
  return { uid: data.uid, name: String(data.name ?? ''), email: String(data.email ?? ''), mailbox: data.mailbox, handle: data.handle }
}
