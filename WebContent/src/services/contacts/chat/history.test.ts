// Reading a conversation file backwards in steps: every line exactly once, whole, whatever the
// step's edges cut (lines and characters of three and four bytes alike); peers that could name
// another file are refused.
import { describe, expect, it } from 'vitest'
import { historyFile, isSafePeer, parseHistoryLine, readHistoryStep, type HistoryEntry } from './history'

const LINES = Array.from({ length: 60 }, (_, index) => {
  const second = String(index % 60).padStart(2, '0')
  const text = ['Grüße 👋 aus Köln', '日本語のテキスト', 'plain text', '"quoted words"', 'tab\tinside', '<Carl> in the group'][index % 6]
  return `20260105T1200${second}\t${index % 2 ? '<' : '>'}\t${text} #${index}`
})
const FILE = new TextEncoder().encode(LINES.join('\n') + '\n')

/** Reads the file from its end in steps of `step` bytes, as opening the chat again and again does. */
function readBackwards(bytes: Uint8Array, step: number): HistoryEntry[] {
  const read: HistoryEntry[][] = []
  let carry: Uint8Array = new Uint8Array(0)
  for (let end = bytes.length; end > 0;) {
    const start = Math.max(0, end - step)
    const result = readHistoryStep(bytes.subarray(start, end), carry, start === 0)
    carry = result.carry
    read.unshift(result.entries)
    end = start
  }
  return read.flat()
}

describe('history read in steps', () => {
  it.each([4000, 997, 64, 7, 1])('shows every line once with steps of %i bytes', (step) => {
    const entries = readBackwards(FILE, step)
    expect(entries.map((entry) => entry.body.split(' #').at(-1))).toEqual(LINES.map((_, index) => String(index)))
    expect(entries.some((entry) => entry.body.includes('\uFFFD'))).toBe(false)
    expect(entries[1]).toMatchObject({ incoming: true, body: '日本語のテキスト #1' })
  })

  it('reads the parts of a line as the server writes them', () => {
    expect(parseHistoryLine('20260105T120000\t<\t"quoted words"')).toMatchObject({ incoming: true, body: 'quoted words', from: '' })
    expect(parseHistoryLine('20260105T120000\t>\t<Carl> hello\tthere')).toMatchObject({ incoming: false, from: 'Carl', body: 'hello\tthere' })
    expect(parseHistoryLine('20260105T1200xx\t<\thi')!.time.getSeconds()).toBe(0)
    for (const line of ['20260105T12000\t<\tshort time', '20260105T120000\t<', '20260105T120000\t<\t   ']) expect(parseHistoryLine(line)).toBeNull()
  })
})

describe('history file names', () => {
  it.each(['../etc/passwd', 'a/b@example.test', 'a\\b', 'bad\u0001peer', '', 'x..y@example.test'])('refuses the peer %j', (peer) => {
    expect(isSafePeer(peer)).toBe(false)
    expect(() => historyFile(peer)).toThrow('Invalid chat peer')
  })

  it('names the file of an ordinary or group peer', () => {
    expect(historyFile('bob@example.test')).toBe('private/IM/bob@example.test.log')
    expect(historyFile('chatgroup-42')).toBe('private/IM/chatgroup-42.log')
  })
})
