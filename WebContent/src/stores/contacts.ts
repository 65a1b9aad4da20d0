// The store "contacts": the user's address books, the contacts of the open
// book, the selected contact with its full card, multiple selection, search,
// sorting and the card display options. Contact writes go through
// contactAppend; the open contacts mailbox stays open under its folder handle
// so that the server's folder events keep the list current. That handle is the
// server session's: after a silent login the book is opened again in the new one.
import { defineStore } from 'pinia'
import { computed, ref, watch } from 'vue'
import { registerGroupMembers } from '../services/contacts/addressBook'
import { answeredUid, contactAppend, contactsBoxName, withContactsFolder } from '../services/contacts/contactAppend'
import { buildContactFolders, visibleContactFolders } from '../services/contacts/contactFolders'
import { filterContacts, groupByLetter, type ContactSortField } from '../services/contacts/contactList'
import { type ContactFolder, type ContactForm, type ContactItem, type GroupMember } from '../services/contacts/contactRecords'
import { mergeIndexRow, parseContactElement, parseVCard } from '../services/contacts/parseContact'
import { buildGroupBody, newVCardUid } from '../services/contacts/vcardXml'
import {
  closeContactsIndex,
  contactsIndexReady,
  openContactsIndex,
  scheduleContactsIndexRefresh,
  searchContactsIndex,
} from '../services/contacts/contactsIndex'
import { errorText } from '../services/core/errorText'
import { onMailboxModified, registerFolderSync } from '../services/mail/mailboxes'
import { registerReset } from '../services/core/resetRegistry'
import { createSingleFlight } from '../services/core/singleFlight'
import { getTARNELClient, type TARNELElement } from '../services/core/tarnel'
import { createClientBinding } from '../services/core/tarnel/clientBinding'
import { closeFolderQuietly, directoryContacts, listContactsMailbox, openContactsMailbox, recentContacts } from './contactsStore/bookSources'
import { useCardDisplayPrefs } from './contactsStore/cardDisplayPrefs'
import { baseForm, itemFromForm } from './contactsStore/contactForms'

export interface OpenContactsFolder {
  handle: string
  mailbox: string
}

export const useContactsStore = defineStore('contacts', () => {
  const contacts = ref<ContactItem[]>([])
  const folders = ref<ContactFolder[]>([])
  const selectedFolder = ref<ContactFolder | null>(null)
  const selectedContact = ref<ContactItem | null>(null)
  const selectedIds = ref(new Set<string>())
  const searchQuery = ref('')
  const loading = ref(false)
  const error = ref<string | null>(null)
  const sortField = ref<ContactSortField>('lastName')
  const { cardDisplayPrefs, cardPrefsError, loadContactCardPrefs, setCardDisplayPref, saveCardPrefs, resetCardPrefs } = useCardDisplayPrefs()

  const expandedPaths = new Set<string>()
  let openFolder: OpenContactsFolder | null = null
  let loadRunning = false
  // The book opened again in a new session, which every use of the old handle waits for.
  let reopening: Promise<void> | null = null
  let stopMailboxModified: (() => void) | null = null
  let stopIndexWatch: (() => void) | null = null

  const visibleFolders = computed(() => visibleContactFolders(folders.value))
  const filteredContacts = computed(() => filterContacts(contacts.value, searchQuery.value, sortField.value))
  const contactsByLetter = computed(() => groupByLetter(filteredContacts.value, sortField.value))

  // ---- folders -----------------------------------------------------------------

  async function readFolders(): Promise<void> {
    folders.value = await buildContactFolders(expandedPaths)
    if (!selectedFolder.value) selectedFolder.value = folders.value[0] ?? null
    else selectedFolder.value = folders.value.find((folder) => folder.path === selectedFolder.value!.path) ?? selectedFolder.value
  }

  async function loadFolders(): Promise<void> {
    await readFolders()
    loadContactCardPrefs()
    stopMailboxModified ??= onMailboxModified((mailbox, messages) => {
      if (messages === undefined) return
      noticesHeard.set(mailbox, (noticesHeard.get(mailbox) ?? 0) + 1)
      const entry = folders.value.find((folder) => folder.path === mailbox)
      if (entry) entry.count = messages
    })
    stopIndexWatch ??= watch(contactsIndexReady, (ready) => {
      if (ready) enrichFromIndex()
    })
    void openContactsIndex()
      .then((ready) => {
        if (ready) enrichFromIndex()
      })
      .catch(() => undefined)
  }

  function toggleFolderExpand(path: string): void {
    if (expandedPaths.has(path)) expandedPaths.delete(path)
    else expandedPaths.add(path)
    const flip = (list: ContactFolder[]) => {
      for (const folder of list) {
        if (folder.path === path) folder.expanded = expandedPaths.has(path)
        if (folder.children) flip(folder.children)
      }
    }
    flip(folders.value)
  }

  // ---- loading a book ----------------------------------------------------------

  async function openMailbox(mailbox: string): Promise<ContactItem[]> {
    const handle = getTARNELClient().createFolderHandle(mailbox)
    if (openFolder && openFolder.handle !== handle) {
      // Only the book on screen is kept open; a handle of an ended session is open nowhere.
      const previous = openFolder.handle
      const ofThisSession = binding.isCurrent()
      binding.release()
      openFolder = null
      if (ofThisSession) await closeFolderQuietly(previous)
    }
    await openContactsMailbox(handle, mailbox)
    let listed: ContactItem[]
    try {
      listed = await listContactsMailbox(handle)
    } catch (failure) {
      openFolder = null
      throw failure
    }
    openFolder = { handle, mailbox }
    registerAsyncHandlers()
    return listed
  }

  const loadFlight = createSingleFlight(async (folder?: ContactFolder) => {
    const target = folder ?? selectedFolder.value
    loading.value = true
    error.value = null
    contacts.value = []
    loadRunning = true
    try {
      if (!target || target.type === 'shared-root' || target.type === 'shared-owner') return
      if (target.type === 'domain') contacts.value = await directoryContacts(target, searchQuery.value)
      else if (target.type === 'recent') contacts.value = await recentContacts()
      else {
        contacts.value = await openMailbox(target.path)
        enrichFromIndex()
      }
    } catch (failure) {
      error.value = errorText(failure, 'Failed to load contacts')
    } finally {
      loading.value = false
      loadRunning = false
    }
  })

  async function loadContacts(folder?: ContactFolder): Promise<void> {
    await loadFlight.execute(folder)
  }

  async function selectFolder(folder: ContactFolder): Promise<void> {
    selectedFolder.value = folder
    selectedContact.value = null
    selectedIds.value = new Set()
    await loadContacts(folder)
  }

  function enrichFromIndex(): void {
    if (!contactsIndexReady.value || !openFolder || contacts.value.length === 0) return
    const rows = new Map(searchContactsIndex(openFolder.mailbox).map((row) => [String(row.uid), row]))
    let changed = false
    for (const contact of contacts.value) {
      const row = rows.get(contact.uid)
      if (row && mergeIndexRow(contact, row)) changed = true
    }
    if (changed) contacts.value = [...contacts.value]
  }

  // ---- selection -------------------------------------------------------------------

  function replaceEntry(uid: string, replacement: ContactItem): void {
    contacts.value = contacts.value.map((contact) => (contact.uid === uid ? replacement : contact))
    if (selectedContact.value?.uid === uid) selectedContact.value = replacement
  }

  async function selectContact(contact: ContactItem): Promise<void> {
    selectedContact.value = contact
    if (contact.vCardLoaded || !openFolder) return
    try {
      const folder = await requireOpenFolder()
      const { data } = await getTARNELClient().request('folderRead', { folder: folder.handle, UID: contact.uid, totalSizeLimit: '100000' })
      const full: ContactItem = { ...contact }
      for (const element of data) if (parseVCard(element, full)) break
      full.vCardLoaded = true
      if (full.isGroup && full.members?.length) {
        registerGroupMembers(
          full.uid,
          full.members.map((member) => (member.name ? member.name + ' <' + member.email + '>' : member.email)),
        )
      }
      if (contacts.value.some((entry) => entry.uid === contact.uid)) replaceEntry(contact.uid, full)
      else if (selectedContact.value?.uid === contact.uid) selectedContact.value = full
    } catch {
      // the listing's fields stay shown
    }
  }

  function searchContacts(text: string): void {
    searchQuery.value = text
    if (selectedFolder.value?.type === 'domain') void loadContacts()
  }

  function toggleSelect(uid: string): void {
    const next = new Set(selectedIds.value)
    if (next.has(uid)) next.delete(uid)
    else next.add(uid)
    selectedIds.value = next
  }

  function selectAllContacts(): void {
    selectedIds.value = new Set(filteredContacts.value.map((contact) => contact.uid))
  }

  function deselectAllContacts(): void {
    selectedIds.value = new Set()
  }

  // ---- writes ------------------------------------------------------------------------

  function targetMailbox(): string {
    return openFolder?.mailbox ?? (selectedFolder.value?.type === 'contacts' ? selectedFolder.value.path : contactsBoxName())
  }

  // The server tells a book's new size to the other sessions, and may tell the one that wrote
  // it too. The writer counts its own change, so the sidebar does not keep the old number until
  // the next reload, unless the server's number for that book came in while the write ran:
  // counting on top of it would count the change twice.
  const noticesHeard = new Map<string, number>()
  async function countingChange<T>(mailbox: string, change: number, write: () => Promise<T>): Promise<T> {
    const heardBefore = noticesHeard.get(mailbox) ?? 0
    const result = await write()
    const entry = folders.value.find((folder) => folder.path === mailbox)
    if (entry && (noticesHeard.get(mailbox) ?? 0) === heardBefore) entry.count = Math.max(0, entry.count + change)
    return result
  }

  async function createContact(form: ContactForm): Promise<string> {
    const mailbox = targetMailbox()
    const folderHandle = await heldHandle()
    const uid = await countingChange(mailbox, 1, () => contactAppend(form, { mailbox, folderHandle }))
    contacts.value = [...contacts.value, itemFromForm(uid, form)]
    scheduleContactsIndexRefresh()
    return uid
  }

  async function updateContact(uid: string, changes: ContactForm): Promise<void> {
    const base = selectedContact.value?.uid === uid ? selectedContact.value : contacts.value.find((contact) => contact.uid === uid)
    if (!base) throw new Error('Contact not found')
    const form: ContactForm = { ...baseForm(base) }
    for (const [key, value] of Object.entries(changes) as [keyof ContactForm, never][]) if (value !== undefined) form[key] = value
    form.vcardUid = base.vcardUid
    form.rawVCard = base.rawVCard
    const newUid = await contactAppend(form, { mailbox: targetMailbox(), folderHandle: await heldHandle(), uid })
    const updated = itemFromForm(newUid || uid, form, base)
    updated.websites = base.websites
    updated.imppAddresses = base.imppAddresses
    updated.isGroup = base.isGroup
    updated.members = base.members
    updated.favorite = base.favorite
    // The stored card now holds what was written; read it again on the next selection.
    updated.vCardLoaded = false
    replaceEntry(uid, updated)
    scheduleContactsIndexRefresh()
  }

  async function updateGroup(uid: string | null, group: { displayName: string; members: GroupMember[]; notes?: string }): Promise<string> {
    const mailbox = openFolder?.mailbox ?? (selectedFolder.value?.type === 'contacts' ? selectedFolder.value.path : contactsBoxName())
    const existing = uid ? contacts.value.find((contact) => contact.uid === uid) : undefined
    const vcardUid = (uid && (selectedContact.value?.uid === uid ? selectedContact.value.vcardUid : existing?.vcardUid)) || newVCardUid()
    const members = group.members.filter((member) => member.email)
    const folderHandle = await heldHandle()
    const { data } = await countingChange(mailbox, uid ? 0 : 1, () =>
      withContactsFolder(mailbox, folderHandle, (handle) =>
        getTARNELClient().request('contactAppend', {
          folder: handle,
          targetMailbox: mailbox,
          report: 'uid',
          replacesUID: uid || undefined,
          checkOld: 'yes',
          body: buildGroupBody({ displayName: group.displayName, members, notes: group.notes, vcardUid }),
        }),
      ),
    )
    const newUid = answeredUid(data) || uid || ''
    const entry: ContactItem = { uid: newUid, name: group.displayName, isGroup: true, members, notes: group.notes, vcardUid }
    if (uid) replaceEntry(uid, { ...entry, favorite: existing?.favorite, vCardLoaded: false })
    else contacts.value = [...contacts.value, entry]
    scheduleContactsIndexRefresh()
    return newUid
  }

  /** The open book, under a handle of the session in use (opened again there after a silent login). */
  async function requireOpenFolder(): Promise<OpenContactsFolder> {
    if (openFolder && !binding.isCurrent()) await rebind()
    if (!openFolder) throw new Error('No folder open')
    return openFolder
  }

  /** The open book's handle when a book is open; a write without one opens the mailbox itself. */
  async function heldHandle(): Promise<string | undefined> {
    return openFolder ? (await requireOpenFolder()).handle : undefined
  }

  function uidBody(uid: string) {
    return getTARNELClient().formRequestBody({ xml: { node: 'UID', body: { text: uid } } })
  }

  async function deleteContact(uid: string): Promise<void> {
    const folder = await requireOpenFolder()
    await countingChange(folder.mailbox, -1, () => getTARNELClient().request('messageRemove', { folder: folder.handle, requestBody: uidBody(uid) }))
    if (selectedContact.value?.uid === uid) selectedContact.value = null
    contacts.value = contacts.value.filter((contact) => contact.uid !== uid)
    scheduleContactsIndexRefresh()
  }

  async function deleteSelectedContacts(): Promise<void> {
    for (const uid of [...selectedIds.value]) {
      try {
        await deleteContact(uid)
      } catch {
        // the others are still removed
      }
    }
    selectedIds.value = new Set()
  }

  async function toggleFavorite(contact: ContactItem): Promise<void> {
    const favorite = !contact.favorite
    const setMark = (value: boolean) => {
      const entry = contacts.value.find((item) => item.uid === contact.uid)
      if (entry) entry.favorite = value
      if (selectedContact.value?.uid === contact.uid) selectedContact.value = { ...selectedContact.value, favorite: value }
      contacts.value = [...contacts.value]
    }
    setMark(favorite)
    try {
      const folder = await requireOpenFolder()
      await getTARNELClient().request('messageMark', {
        folder: folder.handle,
        flags: favorite ? 'Flagged' : 'Unflagged',
        requestBody: uidBody(contact.uid),
      })
    } catch (failure) {
      setMark(!favorite)
      throw failure
    }
  }

  // ---- options ---------------------------------------------------------------------

  function setSortField(field: ContactSortField): void {
    sortField.value = field
  }

  function clearError(): void {
    error.value = null
  }

  /** The open book while its handle is one of the session in use. */
  function getOpenFolder(): OpenContactsFolder | null {
    return binding.isCurrent() ? openFolder : null
  }

  // ---- folder events ---------------------------------------------------------------

  const parsed = (data: unknown) => (data && typeof data === 'object' ? parseContactElement(data as never) : null)
  const carriesFields = (data: unknown) => ((data as TARNELElement | null)?._children ?? []).some((child) => child._tagName === 'Subject')

  // The open book's changes, heard in the session that opened it: bound when the book is opened,
  // so that `isCurrent` also tells whether the handle is open in the session in use.
  const binding = createClientBinding(() => {
    if (!openFolder) return []
    return [
      registerFolderSync(openFolder.handle, openFolder.mailbox, {
        onAdded: (change) => {
          if (loadRunning) return
          const contact = parsed(change.data)
          if (contact && !contacts.value.some((entry) => entry.uid === contact.uid)) contacts.value = [...contacts.value, contact]
          scheduleContactsIndexRefresh()
        },
        onRemoved: (uid) => {
          if (loadRunning) return
          contacts.value = contacts.value.filter((entry) => entry.uid !== uid)
          if (selectedContact.value?.uid === uid) selectedContact.value = null
          scheduleContactsIndexRefresh()
        },
        onUpdated: (change) => {
          if (loadRunning) return
          const contact = parsed(change.data)
          if (contact) {
            const known = contacts.value.find((entry) => entry.uid === contact.uid)
            // A change of flags alone carries only FLAGS: it marks or unmarks the favourite and
            // leaves the name and the other fields as they are.
            if (known) replaceEntry(contact.uid, carriesFields(change.data) ? { ...known, ...contact } : { ...known, favorite: contact.favorite })
          }
          scheduleContactsIndexRefresh()
        },
      }),
    ]
  })

  function registerAsyncHandlers(): void {
    binding.release()
    if (openFolder) binding.bind()
  }

  /**
   * A silent login after a lost session: the open book's handle belonged to the old session, so
   * the book shown is opened and listed again in the new one (hearing its changes there), and the
   * books' counts are read again. Every use of the handle meanwhile waits for it.
   */
  function rebind(): Promise<void> {
    if (!openFolder || binding.isCurrent()) return reopening ?? Promise.resolve()
    reopening ??= (async () => {
      await loadFlight.waitForCompletion()
      await loadFlight.execute()
      // The book shown is no longer the one that was open: nothing of the old session is kept.
      if (!binding.isCurrent()) {
        binding.release()
        openFolder = null
      }
      await readFolders().catch(() => undefined)
    })().finally(() => {
      reopening = null
    })
    return reopening
  }

  function $reset(): void {
    binding.release()
    reopening = null
    stopMailboxModified?.()
    stopMailboxModified = null
    stopIndexWatch?.()
    stopIndexWatch = null
    resetCardPrefs()
    closeContactsIndex()
    openFolder = null
    expandedPaths.clear()
    contacts.value = []
    folders.value = []
    selectedFolder.value = null
    selectedContact.value = null
    selectedIds.value = new Set()
    searchQuery.value = ''
    loading.value = false
    error.value = null
    sortField.value = 'lastName'
  }

  registerReset('contactsStore', $reset)

  return {
    contacts,
    folders,
    visibleFolders,
    selectedFolder,
    selectedContact,
    selectedIds,
    searchQuery,
    loading,
    error,
    sortField,
    cardDisplayPrefs,
    cardPrefsError,
    filteredContacts,
    contactsByLetter,
    loadFolders,
    loadContacts,
    selectFolder,
    selectContact,
    searchContacts,
    createContact,
    updateContact,
    updateGroup,
    deleteContact,
    deleteSelectedContacts,
    toggleFavorite,
    toggleFolderExpand,
    setSortField,
    setCardDisplayPref,
    saveCardPrefs,
    clearError,
    toggleSelect,
    selectAllContacts,
    deselectAllContacts,
    getOpenFolder,
    registerAsyncHandlers,
    rebind,
    $reset,
  }
})
