// Conversations built by the real engine from summaries that carry date values.
import { beforeAll, describe, expect, it } from 'vitest'
import { installRealEngine } from '../../../testing/engine'
import { buildConversationThreads, removeFromThreads, type ThreadEmail } from './threads'

beforeAll(installRealEngine)

function summary(uid: string, subject: string, date: Date | string, extra: Partial<ThreadEmail> = {}): ThreadEmail {
  return {
    uid,
    folder: 'INBOX',
    from: 'Ann <ann@example.test>',
    to: 'bo@example.test',
    subject,
    date,
    size: 100,
    flags: [],
    hasAttachment: false,
    read: true,
    flagged: false,
    ...extra,
  }
}

// Local wall-clock times, as the page's summaries hold them.
const JAN_1 = new Date(2026, 0, 1, 9, 30)
const JAN_20 = new Date(2026, 0, 20, 23, 59, 58)
const MAR_10 = new Date(2026, 2, 10, 0, 0, 1)

const REPORTS = [
  summary('3', 'Report', MAR_10),
  summary('1', 'Report', JAN_1, { read: false }),
  summary('2', 'Re: report', JAN_20, { folder: 'Sent', from: '' }),
]

describe('conversation threads', () => {
  it('group a subject recurring after a long pause into two conversations, newest first, with dates as date values', () => {
    const threads = buildConversationThreads(REPORTS)

    expect(threads.map((thread) => [thread.id, thread.emails.map((email) => email.uid), thread.unreadCount, thread.folders])).toEqual([
      ['report:1', ['3'], 0, ['INBOX']],
      ['report:0', ['1', '2'], 1, ['INBOX', 'Sent']],
    ])
    expect(threads[1]!.emails.map((email) => email.date)).toEqual([JAN_1, JAN_20])
    expect(threads[1]!.latestEmail.date).toEqual(JAN_20)
    expect(threads[1]!.participants).toEqual(['Ann', 'Unknown'])
  })

  it('keep the other conversations when one summary has no valid date', () => {
    const threads = buildConversationThreads([...REPORTS, summary('9', 'Lunch', new Date('not a date'))])
    expect(threads.map((thread) => thread.id).sort()).toEqual(['lunch:0', 'report:0', 'report:1'])
  })

  it('lose the newest message to its predecessor, and a conversation left empty disappears', () => {
    const threads = buildConversationThreads(REPORTS)
    const withoutNewest = removeFromThreads(threads, '2', 'Sent')
    expect(withoutNewest[1]!.latestEmail).toMatchObject({ uid: '1', date: JAN_1 })
    expect(withoutNewest[1]!.folders).toEqual(['INBOX'])

    const withoutLone = removeFromThreads(withoutNewest, '3', 'INBOX')
    expect(withoutLone.map((thread) => thread.id)).toEqual(['report:0'])
    expect(withoutLone[0]!.emails[0]!.date).toEqual(JAN_1)
  })

  it('read summaries whose dates are still the engine text', () => {
    const threads = buildConversationThreads([summary('1', 'Plan', '2026-01-18T20:15:47')])
    expect(threads[0]!.latestEmail.date).toEqual(new Date(2026, 0, 18, 20, 15, 47))
  })
})
