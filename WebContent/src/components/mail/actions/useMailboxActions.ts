// The mailbox actions of one tree: its context menu and the create, rename
// and delete dialogs, and emptying the trash. Typed names are checked before
// any request; a refused request is told with the view's alert and nothing
// is reloaded after it.
import { ref, shallowRef } from 'vue'
import { useFavoriteMailboxes } from '../../../composables/useFavoriteMailboxes'
import { $t } from '../../../i18n'
import { readSessionStatus } from '../../../services/settings/accountStatus'
import { createMailbox, emptyMailbox, removeMailbox, renameMailbox } from '../../../services/groupware'
import type { MailboxNode } from '../../../services/mail/mailboxes'
import { useMailStore } from '../../../stores/mail'
import { checkMailboxName, childPath, ENCRYPTED_SUFFIX, renamedPath } from './mailboxNames'

export type MailboxDialog =
  { kind: 'create'; parent: MailboxNode | null } | { kind: 'rename'; node: MailboxNode } | { kind: 'delete'; node: MailboxNode }

export interface MailboxMenu {
  node: MailboxNode
  x: number
  y: number
}

export function useMailboxActions(expand: (path: string) => void) {
  const mail = useMailStore()
  const favorites = useFavoriteMailboxes()
  const menu = shallowRef<MailboxMenu | null>(null)
  const dialog = shallowRef<MailboxDialog | null>(null)
  const busy = ref(false)
  const encryptedAllowed = ref(false)

  function openMenu(event: MouseEvent, node: MailboxNode): void {
    menu.value = { node, x: event.clientX, y: event.clientY }
  }

  function closeMenu(): void {
    menu.value = null
  }

  function openCreate(parent: MailboxNode | null): void {
    closeMenu()
    dialog.value = { kind: 'create', parent }
    readSessionStatus()
      .then((status) => {
        encryptedAllowed.value = status.encryptedMailboxesAllowed
      })
      .catch(() => undefined)
  }

  function openRename(node: MailboxNode): void {
    closeMenu()
    dialog.value = { kind: 'rename', node }
  }

  function openDelete(node: MailboxNode): void {
    closeMenu()
    dialog.value = { kind: 'delete', node }
  }

  function closeDialog(): void {
    if (!busy.value) dialog.value = null
  }

  /** Runs one operation with the busy mark; the dialog closes afterwards whatever the outcome. */
  async function run(operation: () => Promise<boolean>, failureKey: string, succeeded: () => Promise<void> | void): Promise<void> {
    busy.value = true
    let ok = false
    try {
      ok = await operation()
      if (ok) await succeeded()
    } catch {
      ok = false
    } finally {
      busy.value = false
      dialog.value = null
    }
    if (!ok) window.alert($t(failureKey))
  }

  /** Answers the key of the text that refuses the typed name, or null once the request ran. */
  async function submitCreate(typed: string, encrypted: boolean): Promise<string | null> {
    const current = dialog.value
    if (current?.kind !== 'create') return null
    const checked = checkMailboxName(typed)
    if ('errorKey' in checked) return checked.errorKey
    const name = encrypted && encryptedAllowed.value ? checked.name + ENCRYPTED_SUFFIX : checked.name
    const parentPath = current.parent?.path ?? null
    await run(
      () => createMailbox(childPath(parentPath, name)),
      'folder.createFailed',
      async () => {
        await mail.loadMailboxes()
        if (parentPath !== null) expand(parentPath)
      },
    )
    return null
  }

  async function submitRename(typed: string): Promise<string | null> {
    const current = dialog.value
    if (current?.kind !== 'rename') return null
    const checked = checkMailboxName(typed)
    if ('errorKey' in checked) return checked.errorKey
    const oldPath = current.node.path
    const newPath = renamedPath(oldPath, checked.name)
    await run(
      () => renameMailbox(oldPath, newPath),
      'folder.renameFailed',
      async () => {
        void favorites.handleMailboxRenamed(oldPath, newPath)
        await mail.loadMailboxes()
        if (mail.currentFolder === oldPath) await mail.loadEmails(newPath)
      },
    )
    return null
  }

  async function confirmDelete(): Promise<void> {
    const current = dialog.value
    if (current?.kind !== 'delete') return
    const { path, children } = current.node
    await run(
      () => removeMailbox(path, children.length > 0),
      'folder.deleteFailed',
      async () => {
        void favorites.handleMailboxRemoved(path)
        await mail.loadMailboxes()
        if (mail.currentFolder === path) await mail.loadEmails('INBOX')
      },
    )
  }

  async function emptyTrash(node: MailboxNode): Promise<void> {
    closeMenu()
    if (!window.confirm($t('folder.emptyTrashConfirm'))) return
    await run(
      () => emptyMailbox(node.path),
      'folder.emptyTrashFailed',
      async () => {
        await mail.loadMailboxes()
        await mail.loadEmails(undefined, true)
      },
    )
  }

  return {
    menu,
    dialog,
    busy,
    encryptedAllowed,
    openMenu,
    closeMenu,
    openCreate,
    openRename,
    openDelete,
    closeDialog,
    submitCreate,
    submitRename,
    confirmDelete,
    emptyTrash,
  }
}
