// The address books' own actions in the contacts view: the folder menu with
// new sub-book, rename, share and delete, the name dialog they share, a new
// top-level book, and a card dropped on another book, which moves it there.
import { ref } from 'vue'
import { $t } from '../../i18n'
import type { ContactFolder } from '../../services/contacts/contactRecords'
import { errorText } from '../../services/core/errorText'
import { getTARNELClient } from '../../services/core/tarnel'
import { createMailbox, MAILBOX_CLASSES, removeMailbox, renameMailbox } from '../../services/groupware'
import { useContactsStore } from '../../stores/contacts'
import type { FolderMenuAction } from '../common/FolderContextMenu.vue'
import { contactsBoxName } from '../../services/contacts/contactAppend'
import { droppedCard } from './contactDrag'

/** The menu of a book: the user's main contacts book can be neither renamed nor deleted. */
export function bookMenuActions(book: ContactFolder): FolderMenuAction[] {
  return book.path === contactsBoxName() ? ['subfolder', 'share'] : ['subfolder', 'rename', 'share', 'delete']
}

export function useFolderActions() {
  const store = useContactsStore()
  const sharing = ref<ContactFolder | null>(null)
  const folderMenu = ref<{ folder: ContactFolder; x: number; y: number } | null>(null)
  const nameDialog = ref<{ title: string; initial?: string; submit: (name: string) => Promise<void> } | null>(null)
  const nameBusy = ref(false)

  function openMenu(target: ContactFolder, event: MouseEvent): void {
    folderMenu.value = { folder: target, x: event.clientX, y: event.clientY }
  }

  function askName(title: string, submit: (name: string) => Promise<void>, initial?: string): void {
    nameDialog.value = { title, initial, submit }
  }

  async function submitName(name: string): Promise<void> {
    if (!nameDialog.value || nameBusy.value) return
    nameBusy.value = true
    try {
      await nameDialog.value.submit(name)
      nameDialog.value = null
    } finally {
      nameBusy.value = false
    }
  }

  function newTopFolder(): void {
    askName($t('contacts.newContactFolder'), async (name) => {
      if (!(await createMailbox(name, MAILBOX_CLASSES.contacts))) return void window.alert($t('folder.createFailed'))
      await store.loadFolders()
    })
  }

  function newSubfolder(parent: ContactFolder): void {
    askName($t('folder.newSubfolder'), async (name) => {
      if (!(await createMailbox(parent.path + '/' + name, MAILBOX_CLASSES.contacts))) return void window.alert($t('folder.createFailed'))
      await store.loadFolders()
    })
  }

  function renameFolder(target: ContactFolder): void {
    askName(
      $t('folder.rename'),
      async (name) => {
        const cut = target.path.lastIndexOf('/')
        const newPath = cut < 0 ? name : target.path.slice(0, cut) + '/' + name
        if (!(await renameMailbox(target.path, newPath))) return void window.alert($t('folder.renameFailed'))
        const wasSelected = store.selectedFolder?.path === target.path
        await store.loadFolders()
        const renamed = store.folders.find((entry) => entry.path === newPath)
        if (wasSelected && renamed) await store.selectFolder(renamed)
      },
      target.name,
    )
  }

  async function deleteFolder(target: ContactFolder): Promise<void> {
    const question = $t('folder.deleteConfirm') + target.name + '?' + (target.hasChildren ? ' ' + $t('folder.deleteSubfoldersWarning') : '')
    if (!window.confirm(question)) return
    if (!(await removeMailbox(target.path, Boolean(target.hasChildren)))) return void window.alert($t('folder.deleteFailed'))
    const wasSelected = store.selectedFolder?.path === target.path || store.selectedFolder?.path.startsWith(target.path + '/')
    await store.loadFolders()
    if (wasSelected) {
      const first = store.folders.find((entry) => entry.type === 'contacts' && entry.depth === 0)
      if (first) await store.selectFolder(first)
    }
  }

  function folderAction(action: FolderMenuAction): void {
    const target = folderMenu.value?.folder
    folderMenu.value = null
    if (!target) return
    if (action === 'subfolder') newSubfolder(target)
    else if (action === 'rename') renameFolder(target)
    else if (action === 'share') sharing.value = target
    else void deleteFolder(target)
  }

  async function dropOnFolder(target: ContactFolder, event: DragEvent): Promise<void> {
    const card = droppedCard(event)
    if (!card || target.type !== 'contacts' || target.path === card.mailbox) return
    try {
      await getTARNELClient().request('messageMove', {
        folder: card.handle,
        targetMailbox: target.path,
        requestBody: getTARNELClient().formRequestBody({ xml: { node: 'UID', body: { text: card.uid } } }),
      })
      store.contacts = store.contacts.filter((contact) => contact.uid !== card.uid)
      if (store.selectedContact?.uid === card.uid) store.selectedContact = null
      await store.loadFolders()
    } catch (error) {
      window.alert($t('folder.moveContactFailed', errorText(error)))
    }
  }

  return { folderMenu, nameDialog, nameBusy, sharing, openMenu, submitName, newTopFolder, folderAction, dropOnFolder }
}
