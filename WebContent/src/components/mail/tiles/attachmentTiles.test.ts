// Which parts of the found messages become tiles, and what a tile says about its message.
import { describe, expect, it } from 'vitest'
import type { TARNELElement } from '../../../services/core/tarnel'
import type { SearchResult } from '../../../services/mail/search'
import { buildTiles, otherParty, structureParts, type TileFilters } from './attachmentTiles'

const mime = (attrs: Record<string, string>, children: TARNELElement[] = []): TARNELElement => ({ _tagName: 'MIME', ...attrs, _children: children })

const STRUCTURE: TARNELElement[] = [
  {
    _tagName: 'folderMessage',
    _children: [
      mime({ type: 'multipart', subtype: 'mixed' }, [
        mime({ type: 'text', subtype: 'plain', partID: '1' }),
        mime({ type: 'text', subtype: 'html', partID: '2', 'Type-name': 'page.html' }),
        mime({ type: 'application', subtype: 'pdf', partID: '3', disposition: 'attachment', 'Disposition-filename': 'a.pdf', estimatedSize: '900' }),
        mime({ type: 'image', partID: '4', disposition: 'inline', name: 'logo.png', size: '12' }),
        mime({ type: 'text', subtype: 'csv', partID: '5', disposition: 'inline', filename: 'rows.csv' }),
      ]),
    ],
  },
]

describe('file parts of a message structure', () => {
  it('keeps named attachments, inline non-text parts and other non-body parts, with their sizes and types', () => {
    expect(structureParts(STRUCTURE)).toEqual([
      { filename: 'a.pdf', partId: '3', size: 900, contentType: 'application/pdf' },
      { filename: 'logo.png', partId: '4', size: 12, contentType: 'image/octet-stream' },
      { filename: 'rows.csv', partId: '5', size: 0, contentType: 'text/csv' },
    ])
  })
})

describe('the tiles of an attachment search', () => {
  const hit = (uid: string, mailbox: string, attachments?: SearchResult['attachments']): SearchResult => ({
    uid,
    mailbox,
    from: 'Anna Ames <anna@example.test>',
    to: 'bert@example.test',
    subject: 'S' + uid,
    date: null,
    size: 0,
    flags: [],
    read: true,
    flagged: false,
    hasAttachment: true,
    labels: [],
    attachments,
  })
  const none: TileFilters = { extensions: [], contentMatches: {} }
  const listed = hit('1', 'INBOX', [
    { partId: '2', filename: 'a.pdf', size: 5 },
    { partId: '3', filename: 'b.txt', size: 6 },
  ])
  const bare = hit('2', 'Sent/Old')
  const names = async (filters: TileFilters, read: TARNELElement[] | null) =>
    (await buildTiles([listed, bare], filters, async () => (read ? structureParts(read) : null))).map((tile) => `${tile.mailbox}:${tile.filename}`)

  it.each([
    ['no filter', none, STRUCTURE, ['INBOX:a.pdf', 'INBOX:b.txt', 'Sent/Old:a.pdf', 'Sent/Old:logo.png', 'Sent/Old:rows.csv']],
    ['an extension filter', { extensions: ['pdf'], contentMatches: {} }, STRUCTURE, ['INBOX:a.pdf', 'Sent/Old:a.pdf']],
    [
      'content matches for one message',
      { extensions: [], contentMatches: { 'INBOX:1': ['b.txt'] } },
      STRUCTURE,
      ['INBOX:b.txt', 'Sent/Old:a.pdf', 'Sent/Old:logo.png', 'Sent/Old:rows.csv'],
    ],
    ['a failed read without filters', none, null, ['INBOX:a.pdf', 'INBOX:b.txt', 'Sent/Old:Attachment']],
    ['a read with no file part and a filter', { extensions: ['zip'], contentMatches: {} }, [{ _tagName: 'folderMessage' }], []],
  ])('%s', async (_case, filters, read, expected) => {
    expect(await names(filters as TileFilters, read as TARNELElement[] | null)).toEqual(expected)
  })

  it('names the recipient of a sent message and the sender of a received one', async () => {
    const [received, , sent] = await buildTiles([listed, bare], none, async () => structureParts(STRUCTURE))
    expect([received!.isSent, otherParty(received!)]).toEqual([false, 'Anna Ames'])
    expect([sent!.isSent, otherParty(sent!), sent!.id]).toEqual([true, 'bert', '2-3'])
  })
})
