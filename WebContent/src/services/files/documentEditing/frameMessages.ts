// The messages the page and the editor frame exchange, as JSON text.

export type FrameEvent = { kind: 'loaded' } | { kind: 'saveAnswer'; success: boolean } | { kind: 'modified'; modified: boolean } | { kind: 'other' }

export const HOST_READY = JSON.stringify({ MessageId: 'Host_PostmessageReady' })

export const SAVE_REQUEST = JSON.stringify({
  MessageId: 'Action_Save',
  Values: { DontTerminateEdit: true, DontSaveIfUnmodified: false, Notify: true },
})

/** What a message from the editor means for its session; null for text that is not a message. */
export function readFrameMessage(data: unknown): FrameEvent | null {
  let message: unknown = data
  if (typeof data === 'string') {
    try {
      message = JSON.parse(data)
    } catch {
      return null
    }
  }
  if (typeof message !== 'object' || message === null) return null
  const { MessageId: id, Values: values } = message as { MessageId?: unknown; Values?: Record<string, unknown> }
  const value = (name: string) => (typeof values === 'object' && values !== null ? values[name] : undefined)
  if (id === 'App_LoadingStatus') return value('Status') === 'Document_Loaded' ? { kind: 'loaded' } : { kind: 'other' }
  // The editor answers a save with anything but false when it stored the document.
  if (id === 'Action_Save_Resp') return { kind: 'saveAnswer', success: value('success') !== false }
  if (id === 'Doc_ModifiedStatus') return { kind: 'modified', modified: value('Modified') !== false }
  return { kind: 'other' }
}
