// The store "auth": the page's session with the groupware server. It logs in
// (with the server's second factor when asked), resumes a session after a
// reload, cancels a pending second factor and logs out, creating the one
// protocol client anew for every login and resume.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { isDesktopHost, SERVER_STORAGE_KEY } from '../platform/host'
import { forgetPersistedPassword, getPasswordMode, rememberCredentials, setRememberedPassword } from '../services/core/credentials'
import { errorText } from '../services/core/errorText'
import { startHeartbeat } from '../services/core/heartbeat'
import { runResets } from '../services/core/resetRegistry'
import { endDocumentEditing, setCollaboraCredentials } from '../services/files/documentEditing'
import { endCacheSession, startCacheSession } from '../services/mail/cache/cacheSession'
import { closeStandardFolders } from '../services/mail/mailboxes/standardFolders'
import { getTARNELClient, initTARNELClient, RESUME_USERNAME_KEY, type SessionRecord, type TARNELClient } from '../services/core/tarnel'
import { applyAccountPreferences } from './postLogin'
import { storageGet, storageRemove, storageSet } from '../services/core/browserStorage'

declare global {
  interface Window {
    /** `wopiSourceUrl`: the document bridge's WOPI address as the editor server reaches it. */
    TERVALO_CONFIG?: { serverUrl?: string; wopiSourceUrl?: string }
  }
}

export type X2AuthStep = 'select' | 'code' | 'totp-setup'

const TOTP_NOT_INITIALIZED = 'TOTP is not initialized yet'

function storeServer(url: string): void {
  storageSet(SERVER_STORAGE_KEY, url)
}

/**
 * The server to offer: the page's configuration, else the last login's, else this origin. A
 * desktop host serves the page from an origin of its own, where no server can be: there the
 * user names the server.
 */
export function getDefaultServerUrl(): string {
  const configured = window.TERVALO_CONFIG?.serverUrl
  if (configured) return configured
  const last = storageGet(SERVER_STORAGE_KEY)
  if (last) return last
  return isDesktopHost() ? '' : window.location.origin
}

/** The failure's own message, or the empty text when it carries none. */
function failureMessage(failure: unknown): string {
  return errorText(failure, '')
}

/** Logs a client out, whatever state it is in; logging out never fails the caller. */
// Steps that need the session once more before a sign-out ends it, by name.
const beforeSignOutSteps = new Map<string, () => Promise<unknown>>()

/** Registers (or replaces) a step that a sign-out awaits before it ends the session. */
export function registerBeforeSignOut(name: string, step: () => Promise<unknown>): void {
  beforeSignOutSteps.set(name, step)
}

async function logoutQuietly(client: () => TARNELClient): Promise<void> {
  try {
    await client().logout()
  } catch {
    // no client yet, or a server that cannot be reached
  }
}

export const useAuthStore = defineStore('auth', () => {
  const session = ref<SessionRecord | null>(null)
  const serverUrl = ref(getDefaultServerUrl())
  const loading = ref(false)
  const error = ref<string | null>(null)
  const x2authRequired = ref(false)
  const x2authStep = ref<X2AuthStep | null>(null)
  const x2authError = ref<string | null>(null)
  const x2authTotpQr = ref<string | null>(null)
  // True while a sign-out runs: the session events it causes are no lost session.
  const signingOut = ref(false)
  // Counts the sessions begun in this page, so that a step planned for one
  // session can tell that another has begun since.
  const sessionGeneration = ref(0)

  let pendingTotpSecret: string | null = null
  let pendingUserName = ''
  let pendingPassword = ''
  let verifying = false
  // Keeping the last login's password in the credential store: null once kept, else why not.
  let passwordKeeping: Promise<string | null> = Promise.resolve(null)

  const isLoggedIn = computed(() => session.value !== null && !x2authRequired.value)
  const userName = computed(() => session.value?.userName ?? '')
  const realName = computed(() => session.value?.realName || userName.value)

  function createClient(baseUrl: string): TARNELClient {
    const client: TARNELClient = initTARNELClient({
      baseUrl,
      // A client replaced by a newer login must not end the newer session.
      onDisconnect: () => {
        if (currentClient() === client) session.value = null
      },
      onAsyncMessage: () => {},
    })
    return client
  }

  function currentClient(): TARNELClient | null {
    try {
      return getTARNELClient()
    } catch {
      return null
    }
  }

  /** A login or resume that failed after the server accepted it leaves no session behind. */
  async function abandonSession(client: TARNELClient): Promise<void> {
    await logoutQuietly(() => client)
    session.value = null
  }

  async function postLoginSteps(client: TARNELClient): Promise<void> {
    await applyAccountPreferences(client)
    await startCacheSession(userName.value, 'login')
    startHeartbeat()
    sessionGeneration.value += 1
  }

  function clearSecondFactor(): void {
    x2authRequired.value = false
    x2authStep.value = null
    x2authError.value = null
    pendingTotpSecret = null
    x2authTotpQr.value = null
    pendingUserName = ''
    pendingPassword = ''
    verifying = false
  }

  async function login(url: string, user: string, password: string): Promise<boolean> {
    loading.value = true
    error.value = null
    try {
      await logoutQuietly(getTARNELClient)
      session.value = null
      const client = createClient(url)
      try {
        session.value = await client.login(user, password)
        if (session.value.x2authRequired) {
          x2authRequired.value = true
          x2authStep.value = 'select'
          x2authError.value = null
          serverUrl.value = url
          storeServer(url)
          pendingUserName = user
          pendingPassword = password
          return true
        }
        setCollaboraCredentials(user, password)
        await postLoginSteps(client)
        serverUrl.value = url
        storeServer(url)
        passwordKeeping = rememberCredentials(url, user, password)
        return true
      } catch (failure) {
        error.value = failureMessage(failure) || 'Login failed'
        await abandonSession(client)
        return false
      }
    } finally {
      loading.value = false
    }
  }

  async function x2AuthStart(method: string, index?: number): Promise<void> {
    x2authError.value = null
    try {
      const started = await getTARNELClient().x2AuthStart(method, index)
      if ('user' in started || 'background' in started) x2authStep.value = 'code'
    } catch (failure) {
      const message = errorText(failure, String(failure))
      if (message !== TOTP_NOT_INITIALIZED) {
        x2authError.value = message
        return
      }
      // The account has no TOTP secret yet: enrol one now.
      x2authError.value = null
      try {
        const { secret, qrBase64 } = await getTARNELClient().totpGenerateSecret()
        pendingTotpSecret = secret
        x2authTotpQr.value = qrBase64 ? 'data:image/png;base64,' + qrBase64 : null
        x2authStep.value = 'totp-setup'
      } catch (setupFailure) {
        x2authError.value = failureMessage(setupFailure) || 'Failed to generate TOTP secret'
      }
    }
  }

  async function finishSecondFactor(): Promise<void> {
    const client = getTARNELClient()
    await client.completeLogin()
    setCollaboraCredentials(pendingUserName, pendingPassword)
    await postLoginSteps(client)
    passwordKeeping = rememberCredentials(serverUrl.value, pendingUserName, pendingPassword)
    clearSecondFactor()
  }

  async function x2AuthVerify(code: string): Promise<void> {
    if (verifying) return
    verifying = true
    x2authError.value = null
    try {
      await getTARNELClient().x2AuthComplete(code)
      await finishSecondFactor()
    } catch (failure) {
      verifying = false
      x2authError.value = failureMessage(failure) || 'Invalid verification code'
    }
  }

  async function x2AuthTotpInit(code: string): Promise<void> {
    x2authError.value = null
    try {
      await getTARNELClient().totpSetSecret(pendingTotpSecret ?? '', code)
      await finishSecondFactor()
    } catch (failure) {
      x2authError.value = failureMessage(failure) || 'Invalid TOTP code'
    }
  }

  async function x2AuthCancel(): Promise<void> {
    clearSecondFactor()
    await logoutQuietly(getTARNELClient)
    session.value = null
  }

  async function tryResumeSession(): Promise<boolean> {
    const user = storageGet(RESUME_USERNAME_KEY)
    if (!user) return false
    const server = storageGet(SERVER_STORAGE_KEY) || getDefaultServerUrl()
    loading.value = true
    error.value = null
    let client: TARNELClient | null = null
    try {
      client = createClient(server)
      const record = await client.resumeSession()
      if (!record) return false
      session.value = record
      await applyAccountPreferences(client)
      await startCacheSession(record.userName, 'resume')
      await closeStandardFolders(client)
      startHeartbeat()
      sessionGeneration.value += 1
      serverUrl.value = server
      return true
    } catch {
      if (client) await abandonSession(client)
      return false
    } finally {
      loading.value = false
    }
  }

  /**
   * Settles once the password of the last login is kept as the password mode says: null, or the
   * reason it could not be kept. The login itself does not wait for the credential store.
   */
  function passwordKept(): Promise<string | null> {
    return passwordKeeping
  }

  async function logout(): Promise<void> {
    signingOut.value = true
    try {
      for (const step of beforeSignOutSteps.values()) await step().catch(() => undefined)
      await endDocumentEditing().catch(() => undefined)
      await logoutQuietly(getTARNELClient)
      session.value = null
      setRememberedPassword(null)
      if (getPasswordMode() !== 'persistent') forgetPersistedPassword()
      endCacheSession()
      await runResets()
      if (!isDesktopHost()) {
        storageRemove(SERVER_STORAGE_KEY)
      }
    } finally {
      signingOut.value = false
    }
  }

  return {
    session,
    serverUrl,
    loading,
    error,
    x2authRequired,
    x2authStep,
    x2authError,
    x2authTotpQr,
    signingOut,
    sessionGeneration,
    isLoggedIn,
    userName,
    realName,
    login,
    tryResumeSession,
    x2AuthStart,
    x2AuthVerify,
    x2AuthTotpInit,
    x2AuthCancel,
    passwordKept,
    logout,
  }
})
