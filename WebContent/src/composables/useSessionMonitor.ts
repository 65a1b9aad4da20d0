// Follows the session events for the signed-in layout: shows the session-lost
// dialog, logs in again silently with remembered credentials, and otherwise
// takes the user back to the login view.
import { onMounted, onUnmounted, ref, type Ref } from 'vue'
import { useRouter } from 'vue-router'
import { getStoredCredentials, hasStoredCredentials } from '../services/core/credentials'
import { checkSessionNow, resetSessionState } from '../services/core/heartbeat'
import { getSessionState, isSessionActive, onSessionEvent, type SessionEvent, type SessionState } from '../services/core/sessionState'
import { useAuthStore } from '../stores/auth'

export const REDIRECT_DELAY_MS = 2000

// Shared by every layout instance: a change of view mounts a new layout, and
// one loss must still lead to one silent login or one redirect.
let reloginRunning = false
let redirectTimer: ReturnType<typeof setTimeout> | null = null

export interface SessionMonitor {
  sessionState: Ref<SessionState>
  isActive: Ref<boolean>
  showSessionLostDialog: Ref<boolean>
  sessionLostReason: Ref<string>
  verifySession: () => Promise<boolean>
  dismissSessionLostDialog: () => void
}

export function useSessionMonitor(): SessionMonitor {
  const auth = useAuthStore()
  const router = useRouter()
  const sessionState = ref<SessionState>(getSessionState())
  const isActive = ref(isSessionActive())
  const showSessionLostDialog = ref(false)
  const sessionLostReason = ref('')
  let unsubscribe: (() => void) | null = null

  function refresh(): void {
    sessionState.value = getSessionState()
    isActive.value = isSessionActive()
  }

  /** Silently logs in again; true when the user need not see the login form. */
  async function loginAgain(): Promise<boolean> {
    if (!hasStoredCredentials()) return false
    const credentials = getStoredCredentials()
    if (!credentials) return false
    try {
      if (!(await auth.login(credentials.server, credentials.username, credentials.password))) return false
    } catch {
      return false
    }
    showSessionLostDialog.value = false
    // The server wants a second factor: only the user can give it.
    if (auth.x2authRequired) {
      await router.push({ name: 'login', query: { redirect: router.currentRoute.value.fullPath } }).catch(() => {})
    }
    return true
  }

  function scheduleRedirect(generation: number): void {
    redirectTimer = setTimeout(async () => {
      try {
        // A session begun since the loss is the user's new one: leave it be.
        if (auth.sessionGeneration === generation) {
          void auth.logout()
          resetSessionState()
          await router.push('/login')
        }
      } catch {
        window.location.href = '#/login'
      } finally {
        redirectTimer = null
        reloginRunning = false
      }
    }, REDIRECT_DELAY_MS)
  }

  async function recover(): Promise<void> {
    reloginRunning = true
    const generation = auth.sessionGeneration
    if (await loginAgain()) {
      reloginRunning = false
      return
    }
    scheduleRedirect(generation)
  }

  function onEvent(event: SessionEvent): void {
    sessionState.value = event.state
    isActive.value = event.state === 'active'
    if (event.type !== 'sessionLost') return
    // A sign-out the user asked for also ends in a lost session; it is no loss.
    if (auth.signingOut) return
    sessionLostReason.value = event.reason || 'Session expired'
    showSessionLostDialog.value = true
    if (reloginRunning || redirectTimer !== null) return
    void recover()
  }

  onMounted(() => {
    unsubscribe = onSessionEvent(onEvent)
    refresh()
  })
  onUnmounted(() => unsubscribe?.())

  async function verifySession(): Promise<boolean> {
    await checkSessionNow()
    refresh()
    return isActive.value
  }

  function dismissSessionLostDialog(): void {
    showSessionLostDialog.value = false
  }

  return { sessionState, isActive, showSessionLostDialog, sessionLostReason, verifySession, dismissSessionLostDialog }
}
