// The presence a contact card shows: the buddy's whose address is the card's
// (or has the same part before the at sign); in a directory, for addresses no
// buddy covers, the server's account presence, asked once per address and one
// query at a time while the listed cards change.
import { ref, watch, type Ref } from 'vue'
import { getAccountPresence } from '../../services/contacts/chat/protocol'
import type { ContactItem } from '../../services/contacts/contactRecords'
import { useContactsStore } from '../../stores/contacts'
import { useImStore, type RosterBuddy } from '../../stores/im'
import { cardPresence } from '../chat/presenceDisplay'

const localPart = (address: string) => address.slice(0, Math.max(0, address.indexOf('@'))).toLowerCase()

export function useCardPresence(isDirectory: Ref<boolean>) {
  const store = useContactsStore()
  const im = useImStore()
  const directoryPresence = ref(new Map<string, { presence: string; status: string }>())

  function buddyOf(contact: ContactItem): RosterBuddy | undefined {
    const email = (contact.email ?? '').toLowerCase()
    if (!email) return undefined
    for (const buddy of im.buddies.values()) {
      const jid = buddy.jid.toLowerCase()
      if (jid === email || (localPart(jid) && localPart(jid) === localPart(email))) return buddy
    }
    return undefined
  }

  function presenceOf(contact: ContactItem): string {
    const buddy = buddyOf(contact)
    if (buddy) return cardPresence(buddy.presence)
    if (isDirectory.value && contact.email) return cardPresence(directoryPresence.value.get(contact.email)?.presence)
    return ''
  }

  /** Forgets the directory's presence, as choosing or refreshing a book does. */
  function clearDirectoryPresence(): void {
    directoryPresence.value = new Map()
  }

  let presenceQuery: Promise<void> | null = null
  watch(
    () => (isDirectory.value && !store.loading ? store.filteredContacts : null),
    (list) => {
      if (!list || presenceQuery) return
      const unknown = list
        .map((contact) => contact.email ?? '')
        .filter((email) => email && !directoryPresence.value.has(email) && !buddyOf({ uid: '', name: '', email }))
      if (unknown.length === 0) return
      presenceQuery = getAccountPresence(unknown)
        .then((answer) => {
          const next = new Map(directoryPresence.value)
          for (const email of unknown) next.set(email, answer.get(email) ?? { presence: 'offline', status: '' })
          directoryPresence.value = next
        })
        .finally(() => {
          presenceQuery = null
        })
    },
  )

  return { buddyOf, presenceOf, clearDirectoryPresence }
}
