// The mail store's deleting and moving: the messages leave the list (and the
// shown search results) at once, and once the server has them gone their
// cached copies, index entries and mail-index rows follow.
import { deleteFromIndex } from '../../services/mail/cache/cacheIndex'
import { removeCachedEmail } from '../../services/mail/cache/offlineCache'
import { errorText } from '../../services/core/errorText'
import * as imap from '../../services/mail/imap/client'
import { deleteMessages, moveMessages, nativeMailboxOf, removeFromThreads } from '../../services/mail/list'
import { removeFromMailIndex } from '../../services/mail/index'
import { removeSearchResults, restoreSearchResults, searchResults } from '../../services/mail/search'
import { useImapStore } from '../imap'
import type { ListNotifier } from './listNotifier'
import type { MessageSelection } from './selection'
import { background, type MailState } from './state'

function forgetLocally(folder: string, uid: string): void {
  background(removeCachedEmail(folder, uid))
  background(deleteFromIndex(folder, uid))
  removeFromMailIndex(folder, uid)
}

export function messageRemoval(state: MailState, { selectionGroups }: MessageSelection, notifier: ListNotifier) {
  const { ownEmails, currentFolder, selectedIds, selectedEmailUid, conversationMode, conversationThreads, selectedThreadId, error } = state

  function dropFromOwnList(uids: readonly string[]): void {
    const gone = new Set(uids)
    ownEmails.value = ownEmails.value.filter((entry) => !gone.has(entry.uid))
  }

  /** Deletes (no target) or moves the selection. */
  async function removeSelected(target: string | null): Promise<void> {
    const groups = selectionGroups()
    if (groups.length === 0) return
    notifier.setAllOperation(true)
    try {
      for (const { folder, uids } of groups) {
        const native = nativeMailboxOf(folder)
        if (native) {
          if (target === null) await imap.deleteMessagesBatch(native.accountId, native.mailbox, uids)
          else await imap.moveMessagesBatch(native.accountId, native.mailbox, uids, target)
          useImapStore().dropMessages(uids)
          continue
        }
        const gone = new Set(uids)
        const removedEntries = ownEmails.value.filter((entry) => gone.has(entry.uid))
        const removedResults = searchResults.value.filter((result) => result.mailbox === folder && gone.has(result.uid))
        dropFromOwnList(uids)
        removeSearchResults(folder, uids)
        try {
          await (target === null ? deleteMessages(folder, uids) : moveMessages(folder, target, uids))
        } catch (failure) {
          // The server kept the messages: so does the list.
          if (folder === currentFolder.value) ownEmails.value = [...removedEntries, ...ownEmails.value]
          restoreSearchResults(removedResults)
          throw failure
        }
        for (const uid of uids) forgetLocally(folder, uid)
      }
      selectedIds.value = new Set()
    } catch (failure) {
      error.value = errorText(failure, target === null ? 'Failed to delete' : 'Failed to move')
    } finally {
      notifier.setAllOperation(false)
    }
  }

  async function deleteEmails(uids: string[], folder: string = currentFolder.value): Promise<void> {
    if (uids.length === 0) return
    const gone = new Set(uids)
    const native = nativeMailboxOf(folder)
    const clearSelected = () => {
      if (selectedEmailUid.value !== null && gone.has(selectedEmailUid.value)) selectedEmailUid.value = null
    }
    if (native) {
      try {
        await imap.deleteMessagesBatch(native.accountId, native.mailbox, uids)
        useImapStore().dropMessages(uids)
        clearSelected()
      } catch (failure) {
        error.value = errorText(failure, 'Failed to delete')
      }
      return
    }
    const removed = ownEmails.value.filter((entry) => gone.has(entry.uid))
    dropFromOwnList(uids)
    removeSearchResults(folder, uids)
    clearSelected()
    if (conversationMode.value) {
      for (const uid of uids) conversationThreads.value = removeFromThreads(conversationThreads.value, uid, folder)
      if (!conversationThreads.value.some((thread) => thread.id === selectedThreadId.value)) selectedThreadId.value = null
    }
    try {
      await deleteMessages(folder, uids)
      for (const uid of uids) forgetLocally(folder, uid)
    } catch (failure) {
      ownEmails.value = [...removed, ...ownEmails.value]
      error.value = errorText(failure, 'Failed to delete')
    }
  }

  return {
    deleteSelected: () => removeSelected(null),
    moveSelected: (target: string) => removeSelected(target),
    deleteEmails,
  }
}
