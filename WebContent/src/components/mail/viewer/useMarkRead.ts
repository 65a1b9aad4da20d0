// Marking the shown message read after the user's delay: the list row changes at once
// and goes back when the server refuses.
import { onBeforeUnmount } from 'vue'
import { updateCachedEmail } from '../../../services/mail/cache/offlineCache'
import { markMessagesRead } from '../../../services/mail/list'
import { searchActive, searchResults } from '../../../services/mail/search'
import { useMailStore } from '../../../stores/mail'

interface ReadRow {
  read: boolean
  flags: string[]
}

const DEFAULT_DELAY_MS = 1000

export function useMarkRead(delay: () => number | undefined) {
  const mail = useMailStore()
  const timers = new Map<string, ReturnType<typeof setTimeout>>()

  function rows(folder: string, uid: string): ReadRow[] {
    const found: ReadRow[] = []
    const entry = mail.emails.find((candidate) => candidate.uid === uid && candidate.folder === folder)
    if (entry) found.push(entry)
    if (searchActive.value) {
      const result = searchResults.value.find((candidate) => candidate.uid === uid && candidate.mailbox === folder)
      if (result) found.push(result)
    }
    return found
  }

  async function markRead(folder: string, uid: string): Promise<void> {
    const changed = rows(folder, uid)
    for (const row of changed) {
      row.read = true
      if (!row.flags.includes('Seen')) row.flags = [...row.flags, 'Seen']
    }
    try {
      await markMessagesRead(folder, [uid])
    } catch {
      for (const row of changed) {
        row.read = false
        row.flags = row.flags.filter((flag) => flag !== 'Seen')
      }
      return
    }
    updateCachedEmail(folder, uid, { read: true, flags: changed[0]?.flags ?? ['Seen'] }).catch(() => undefined)
  }

  /** Starts the mark for the selected message unless it is read, marking is off, or one is pending. */
  function schedule(folder: string, uid: string): void {
    const wait = delay() ?? DEFAULT_DELAY_MS
    const shown = mail.selectedEmail
    if (!shown || shown.uid !== uid || shown.read || wait < 0) return
    const key = folder + ':' + uid
    if (timers.has(key)) return
    if (wait === 0) {
      void markRead(folder, uid)
      return
    }
    timers.set(
      key,
      setTimeout(() => {
        timers.delete(key)
        const still = mail.selectedEmail
        if (still && still.uid === uid && still.folder === folder && !still.read) void markRead(folder, uid)
      }, wait),
    )
  }

  onBeforeUnmount(() => {
    for (const timer of timers.values()) clearTimeout(timer)
    timers.clear()
  })

  return { schedule }
}
