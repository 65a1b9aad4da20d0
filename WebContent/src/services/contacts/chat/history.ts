// The conversation files the server keeps in the user's file storage, one per
// peer under "private/IM": the list of past chats, and a peer's history read
// from the end towards the start in steps of 4000 bytes.
//
// A step's edges fall anywhere in the file, also inside a line or inside a
// character of several bytes. The cut head of a step is kept as bytes and
// joined to the end of the next, older step, so every line is decoded whole,
// once.
import { fileList, fileRead } from '../../files'

export const HISTORY_FOLDER = 'private/IM'
export const HISTORY_STEP_BYTES = 4000

export interface PastChat {
  peer: string
  fileName: string
  size: number
  timeModified: Date
  isGroup: boolean
}

export interface HistoryEntry {
  time: Date
  timeText: string
  incoming: boolean
  from: string
  body: string
}

// Control characters, path separators and ".." could make a peer's text name
// another file than its own conversation.
const UNSAFE_PEER = /[\u0000-\u001f\u007f/\\]|\.\./

/** Whether a peer's address can name its history file. */
export function isSafePeer(peer: string): boolean {
  return peer.trim() !== '' && !UNSAFE_PEER.test(peer)
}

export function historyFile(peer: string): string {
  if (!isSafePeer(peer)) throw new Error('Invalid chat peer')
  return HISTORY_FOLDER + '/' + peer + '.log'
}

export const isGroupPeer = (peer: string) => peer.startsWith('chatgroup-') || peer.startsWith('uniqtask-')

/** A server date text (YYYYMMDDTHHMMSS) as a local time; seconds that do not parse count as 0. */
export function parseServerTime(text: string): Date | null {
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(.{0,2})/.exec(text)
  if (!match) return null
  const seconds = Number.parseInt(match[6]!, 10)
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), Number(match[4]), Number(match[5]), Number.isNaN(seconds) ? 0 : seconds)
}

function modifiedTime(text: string): Date {
  const server = /^\d{8}T\d{6}/.test(text) ? parseServerTime(text) : null
  if (server) return server
  const parsed = Date.parse(text)
  return Number.isNaN(parsed) ? new Date(0) : new Date(parsed)
}

/** The conversations of the history folder, newest first; empty when it cannot be listed. */
export async function listPastChats(): Promise<PastChat[]> {
  try {
    const entries = await fileList(HISTORY_FOLDER)
    return entries
      .filter((entry) => entry.name.endsWith('.log') && entry.name !== 'delayed.log')
      .map((entry) => ({ entry, peer: entry.name.slice(0, -'.log'.length) }))
      .filter(({ peer }) => peer !== '' && isSafePeer(peer))
      .map(({ entry, peer }) => ({
        peer,
        fileName: entry.name,
        size: entry.size || 0,
        timeModified: modifiedTime(entry.modified ?? ''),
        isGroup: isGroupPeer(peer),
      }))
      .sort((a, b) => b.timeModified.getTime() - a.timeModified.getTime())
  } catch {
    return []
  }
}

/** One history line; null when it is cut, too short or says nothing. */
export function parseHistoryLine(line: string): HistoryEntry | null {
  const fields = line.split('\t')
  if (fields.length < 3) return null
  const timeText = fields[0]!.trim()
  if (timeText.length < 15) return null
  const time = parseServerTime(timeText)
  if (!time) return null
  let text = fields.slice(2).join('\t')
  let from = ''
  const sender = /^<([^>]*)>\s?/.exec(text)
  if (sender) {
    from = sender[1]!
    text = text.slice(sender[0].length)
  }
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1)
  if (!text.trim()) return null
  return { time, timeText, incoming: fields[1] === '<', from, body: text }
}

const LINE_FEED = 0x0a

export interface HistoryStep {
  entries: HistoryEntry[]
  /** The cut head of the step, to be joined to the end of the next, older step. */
  carry: Uint8Array
}

/**
 * Reads a step's bytes with the carry of the newer step after them. Unless the
 * step starts the file, everything up to its first line feed may be the tail of
 * a line that begins in the older part, so it is carried on.
 */
export function readHistoryStep(bytes: Uint8Array, carry: Uint8Array, startsFile: boolean): HistoryStep {
  const joined = new Uint8Array(bytes.length + carry.length)
  joined.set(bytes)
  joined.set(carry, bytes.length)
  let from = 0
  let nextCarry = new Uint8Array(0)
  if (!startsFile) {
    const firstBreak = joined.indexOf(LINE_FEED)
    if (firstBreak < 0) return { entries: [], carry: joined }
    nextCarry = joined.slice(0, firstBreak)
    from = firstBreak + 1
  }
  const text = new TextDecoder('utf-8').decode(joined.subarray(from))
  const entries = text
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map(parseHistoryLine)
    .filter((entry): entry is HistoryEntry => entry !== null)
  return { entries, carry: nextCarry }
}

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text.replace(/\s+/g, ''))
  const bytes = new Uint8Array(binary.length)
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index)
  return bytes
}

/** The size of a peer's history file. */
export async function historySize(peer: string): Promise<number> {
  const answer = await fileRead(historyFile(peer), { position: 0, limit: 1 })
  return answer.size
}

/** The bytes of a peer's history file from `position`, at most `limit` of them. */
export async function readHistoryBytes(peer: string, position: number, limit: number): Promise<Uint8Array> {
  const answer = await fileRead(historyFile(peer), { position, limit, encoding: 'base64' })
  return base64Bytes(answer.content ?? '')
}
