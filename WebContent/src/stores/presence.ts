// The store "presence": the user's own presence as the presence menu of the
// signed-in layout shows and sets it.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { PRESENCE_IM_MAP, PRESENCE_LABELS, PRESENCE_STATES, type PresenceChoice } from '../services/contacts/chat/presenceValues'
import { setPresenceStatus } from '../services/contacts/chat/protocol'
import { registerReset } from '../services/core/resetRegistry'
import { getTARNELClient, type TARNELClient } from '../services/core/tarnel'

export function getPresenceName(choice: string): string {
  return PRESENCE_LABELS[choice as PresenceChoice] ?? choice
}

export const usePresenceStore = defineStore('presence', () => {
  const currentPresence = ref<PresenceChoice>('offline')
  const statusText = ref('')
  const loading = ref(false)
  const presenceName = computed(() => getPresenceName(currentPresence.value))
  // The protocol client of the session the server last took a presence in. The signed-in layout
  // mounts anew with every view, and must not undo the user's choice each time; but a silent
  // login after a lost session brings a new session, which starts without any presence.
  let toldClient: TARNELClient | null = null

  async function setPresence(choice: PresenceChoice, text?: string): Promise<void> {
    const value = PRESENCE_IM_MAP[choice]
    if (!value) throw new Error('Unknown presence: ' + choice)
    const client = getTARNELClient()
    loading.value = true
    try {
      await setPresenceStatus(value, { statusText: text })
      currentPresence.value = choice
      toldClient = client
      if (text) statusText.value = text
    } finally {
      loading.value = false
    }
  }

  /** Goes online once per session; a session after a silent login takes the choice made before. */
  async function initialize(): Promise<void> {
    try {
      if (toldClient === getTARNELClient()) return
    } catch {
      return
    }
    const choice = toldClient === null ? 'online' : currentPresence.value
    await setPresence(choice, statusText.value || undefined).catch(() => undefined)
  }

  function reset(): void {
    toldClient = null
    currentPresence.value = 'offline'
    statusText.value = ''
    loading.value = false
  }

  registerReset('presenceStore', reset)

  return { currentPresence, statusText, loading, presenceName, PRESENCE_STATES, setPresence, initialize, reset, getPresenceName }
})
