// The mail store's flag changes: read and unread on the selection, the flag
// and the labels of one message. Each is shown at once on the list entry and
// the shown search result, put back when the server refuses it, and followed
// in the offline cache and its index rows.
import { dbRefreshEmailInUI, dbUpdateFlags } from '../../services/mail/cache/indexEntries'
import { getCachedEmail, isCacheReady, updateCachedEmail } from '../../services/mail/cache/offlineCache'
import { errorText } from '../../services/core/errorText'
import * as imap from '../../services/mail/imap/client'
import { markMessagesRead, markMessagesUnread, nativeMailboxOf, setMessageFlagged, toggleMessageLabel } from '../../services/mail/list'
import { searchActive, searchResults, type SearchResult } from '../../services/mail/search'
import type { ListNotifier } from './listNotifier'
import type { MessageSelection } from './selection'
import { background, withFlag, type MailState } from './state'
import type { MailListEntry } from './types'

interface FlagRows {
  entry?: MailListEntry
  result?: SearchResult
}

function applyFlags(rows: FlagRows, flags: string[]): void {
  for (const row of [rows.entry, rows.result]) {
    if (!row) continue
    row.flags = [...flags]
    row.flagged = flags.includes('Flagged')
  }
}

function restoreFlags(rows: FlagRows, before: { entry?: string[]; result?: string[] }): void {
  if (rows.entry && before.entry) Object.assign(rows.entry, { flags: before.entry, flagged: before.entry.includes('Flagged') })
  if (rows.result && before.result) Object.assign(rows.result, { flags: before.result, flagged: before.result.includes('Flagged') })
}

export function messageFlags(state: MailState, selection: MessageSelection, notifier: ListNotifier) {
  const { emails, selectedIds, error } = state
  const { selectedEmails, selectionGroups, listEntry, shownSearchResult } = selection

  async function markSelected(read: boolean): Promise<void> {
    const groups = selectionGroups()
    if (groups.length === 0) return
    const remembered: { row: { read: boolean; flags: string[] }; read: boolean; flags: string[] }[] = []
    const change = (row: { read: boolean; flags: string[] }) => {
      remembered.push({ row, read: row.read, flags: row.flags })
      row.read = read
      row.flags = withFlag(row.flags, 'Seen', read)
    }
    for (const entry of selectedEmails.value) change(entry)
    if (searchActive.value) for (const result of searchResults.value) if (selectedIds.value.has(result.uid)) change(result)
    notifier.setAllOperation(true)
    try {
      for (const { folder, uids } of groups) {
        const native = nativeMailboxOf(folder)
        if (native) {
          await imap.setFlagsBatch(native.accountId, native.mailbox, uids, read ? ['Seen'] : [])
          continue
        }
        await (read ? markMessagesRead(folder, uids) : markMessagesUnread(folder, uids))
        for (const uid of uids) {
          background(async () => {
            const cached = await getCachedEmail(folder, uid)
            if (cached) await updateCachedEmail(folder, uid, { read, flags: withFlag(cached.flags ?? [], 'Seen', read) })
          })
        }
      }
    } catch (failure) {
      for (const { row, read: wasRead, flags } of remembered) {
        row.read = wasRead
        row.flags = flags
      }
      error.value = errorText(failure, read ? 'Failed to mark as read' : 'Failed to mark as unread')
    } finally {
      notifier.setAllOperation(false)
    }
  }

  function flagRows(folder: string, uid: string): FlagRows {
    return { entry: listEntry(folder, uid), result: shownSearchResult(folder, uid) }
  }

  function followInCache(folder: string, uid: string, flags: string[], changes: { flags: string[]; flagged?: boolean }): void {
    if (!isCacheReady()) return
    background(async () => {
      if (await dbUpdateFlags(folder, uid, flags)) await dbRefreshEmailInUI(folder, uid, emails.value, searchResults.value)
    })
    background(updateCachedEmail(folder, uid, changes))
  }

  async function toggleFlagged(folder: string, uid: string): Promise<boolean> {
    const rows = flagRows(folder, uid)
    const before = { entry: rows.entry?.flags, result: rows.result?.flags }
    const flagged = !(rows.entry?.flagged ?? rows.result?.flagged ?? false)
    const flags = withFlag(rows.entry?.flags ?? rows.result?.flags ?? [], 'Flagged', flagged)
    applyFlags(rows, flags)
    try {
      const native = nativeMailboxOf(folder)
      if (native) {
        await imap.setFlags(native.accountId, native.mailbox, uid, flags)
        return true
      }
      if (!(await setMessageFlagged(folder, uid, flagged))) {
        restoreFlags(rows, before)
        return false
      }
      followInCache(folder, uid, flags, { flags, flagged })
      return true
    } catch (failure) {
      restoreFlags(rows, before)
      error.value = errorText(failure, 'Failed to toggle flag')
      return false
    }
  }

  async function toggleLabel(folder: string, uid: string, label: string): Promise<boolean> {
    const rows = flagRows(folder, uid)
    const before = { entry: rows.entry?.flags, result: rows.result?.flags }
    const current = rows.entry?.flags ?? rows.result?.flags ?? []
    const present = current.includes(label)
    const flags = withFlag(current, label, !present)
    for (const row of [rows.entry, rows.result]) if (row) row.flags = [...flags]
    try {
      if (!(await toggleMessageLabel(folder, uid, label, present))) {
        restoreFlags(rows, before)
        return false
      }
      followInCache(folder, uid, flags, { flags })
      return true
    } catch (failure) {
      restoreFlags(rows, before)
      error.value = errorText(failure, 'Failed to toggle label')
      return false
    }
  }

  return {
    markSelectedAsRead: () => markSelected(true),
    markSelectedAsUnread: () => markSelected(false),
    toggleFlagged,
    toggleLabel,
  }
}
