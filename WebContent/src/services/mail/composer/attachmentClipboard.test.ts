import { beforeEach, describe, expect, it } from 'vitest'
import { runResets } from '../../core/resetRegistry'
import {
  addClipboardAttachments,
  attachmentClipboard,
  clipboardAttachmentCount,
  setClipboardAttachments,
  takeClipboardAttachments,
} from './attachmentClipboard'

const part = { filename: 'a.pdf', type: 'application/pdf', size: 10, partId: '2', mailbox: 'INBOX', uid: 7 }
const file = { filename: 'b.txt', type: 'text/plain', size: 3, serverPath: '/Docs/b.txt' }

describe('attachment clipboard', () => {
  beforeEach(() => setClipboardAttachments([]))

  it('adds only entries not present, by storage path or by mailbox, uid and part', () => {
    setClipboardAttachments([part])
    addClipboardAttachments([{ ...part }, file, { ...part, partId: '3' }, { ...file }])
    expect(attachmentClipboard.map((entry) => entry.filename + ('partId' in entry ? entry.partId : ''))).toEqual(['a.pdf2', 'b.txt', 'a.pdf3'])
    expect(clipboardAttachmentCount.value).toBe(3)
  })

  it('hands the entries over once and is empty after a take and after logout', async () => {
    setClipboardAttachments([part, file])
    expect(takeClipboardAttachments()).toHaveLength(2)
    expect(attachmentClipboard).toHaveLength(0)
    setClipboardAttachments([file])
    await runResets()
    expect(attachmentClipboard).toHaveLength(0)
  })
})
