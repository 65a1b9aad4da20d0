// The store "presence": the user's own presence as the presence menu of the
// signed-in layout shows and sets it.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { PRESENCE_IM_MAP, PRESENCE_LABELS, PRESENCE_STATES, type PresenceChoice } from '../services/contacts/chat/presenceValues'
import { setPresenceStatus } from '../services/contacts/chat/protocol'
import { registerReset } from '../services/core/resetRegistry'

export function getPresenceName(choice: string): string {
  return PRESENCE_LABELS[choice as PresenceChoice] ?? choice
}

export const usePresenceStore = defineStore('presence', () => {
  const currentPresence = ref<PresenceChoice>('offline')
  const statusText = ref('')
  const loading = ref(false)
  const presenceName = computed(() => getPresenceName(currentPresence.value))
  // Whether the server holds a presence set in this login. The signed-in layout
  // mounts anew with every view, and must not undo the user's choice each time.
  let presenceSent = false

  async function setPresence(choice: PresenceChoice, text?: string): Promise<void> {
    const value = PRESENCE_IM_MAP[choice]
    if (!value) throw new Error('Unknown presence: ' + choice)
    loading.value = true
    try {
      await setPresenceStatus(value, { statusText: text })
      currentPresence.value = choice
      presenceSent = true
      if (text) statusText.value = text
    } finally {
      loading.value = false
    }
  }

  async function initialize(): Promise<void> {
    if (presenceSent) return
    await setPresence('online').catch(() => undefined)
  }

  function reset(): void {
    presenceSent = false
    currentPresence.value = 'offline'
    statusText.value = ''
    loading.value = false
  }

  registerReset('presenceStore', reset)

  return { currentPresence, statusText, loading, presenceName, PRESENCE_STATES, setPresence, initialize, reset, getPresenceName }
})
