// Whether office documents can be edited, and where: the editor server and the
// bridge named by the account's preferences, and the bridge token that the
// registration after login brings. The views ask `isCollaboraAvailable` and
// `isOfficeDocument` before they offer an editor action.
import { ref } from 'vue'
import { httpCall } from '../../core/httpCall'
import { prefText } from '../../core/prefs'
import { getFileExtension, OFFICE_EXTENSIONS } from '../fileTypes'

export const DISCOVERY_HASH = 'dist'
export const SAVE_TIMEOUT_MS = 15000
const BRIDGE_TIMEOUT_SECONDS = 5
/** The port the bridge serves the editor's WOPI requests on, unless the page is told otherwise. */
const WOPI_SOURCE_PORT = '8200'
const WOPI_SOURCE_PATH = '/wopi/files'

interface EditorState {
  collaboraUrl: string
  bridgeUrl: string
  token: string
  credentials: { username: string; password: string } | null
  /** A registration failed in this session: editing stays off until the next login. */
  failed: boolean
}

const state: EditorState = { collaboraUrl: '', bridgeUrl: '', token: '', credentials: null, failed: false }
const enabled = ref(false)
const lastError = ref('')

/** Why editing is off after a failed registration, or the empty text. */
export function collaboraError(): string {
  return lastError.value
}

/** Held in memory for the one registration after login, never longer. */
export function setCollaboraCredentials(username: string, password: string): void {
  state.credentials = { username, password }
  state.failed = false
}

const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]'])

function isLoopbackHost(hostname: string): boolean {
  return LOOPBACK_HOSTS.has(hostname) || /^127(\.\d{1,3}){3}$/.test(hostname)
}

/**
 * The bridge gets the user's password: it may be reached only over https, or over plain
 * http on this machine's loopback address, where nothing crosses a network.
 */
export function checkBridgeUrl(url: string): string | null {
  let parsed: URL
  try {
    parsed = new URL(url)
  } catch {
    return 'Invalid bridge URL: ' + url
  }
  if (parsed.protocol === 'https:') return null
  if (parsed.protocol === 'http:' && isLoopbackHost(parsed.hostname)) return null
  return 'Refused to send credentials to a bridge that is not reached over https: ' + url
}

async function register(bridgeUrl: string, credentials: { username: string; password: string }): Promise<string> {
  const refusal = checkBridgeUrl(bridgeUrl)
  if (refusal) throw new Error(refusal)
  const answer = await httpCall(bridgeUrl + '/register', {
    body: JSON.stringify({ username: credentials.username, password: credentials.password }),
    contentType: 'application',
    contentSubtype: 'json',
    timeout: BRIDGE_TIMEOUT_SECONDS,
  })
  if (answer.responseCode !== 200) throw new Error('HTTP ' + answer.responseCode + ': ' + answer.body)
  let token: unknown
  try {
    token = (JSON.parse(answer.body) as { token?: unknown }).token
  } catch {
    token = undefined
  }
  if (typeof token !== 'string' || !token) throw new Error('No token in response')
  return token
}

function trimmedSlash(url: string): string {
  return url.replace(/\/+$/, '')
}

/**
 * Called whenever the signed-in layout mounts: registers with the bridge once per login
 * (the credentials are dropped whatever the outcome) and turns editing on.
 */
export async function initCollabora(): Promise<void> {
  state.collaboraUrl = prefText('CollaboraUrl').trim()
  state.bridgeUrl = trimmedSlash(prefText('WopiBridgeUrl').trim())
  if (!state.collaboraUrl || !state.bridgeUrl || state.failed) {
    enabled.value = false
    return
  }
  const credentials = state.credentials
  if (credentials) {
    state.credentials = null
    try {
      state.token = await register(state.bridgeUrl, credentials)
      lastError.value = ''
    } catch (failure) {
      state.failed = true
      lastError.value = failure instanceof Error ? failure.message : String(failure)
      enabled.value = false
      return
    }
  }
  enabled.value = true
}

export function isCollaboraAvailable(): boolean {
  return enabled.value && state.collaboraUrl !== ''
}

export function isOfficeDocument(fileName: string): boolean {
  return state.collaboraUrl !== '' && OFFICE_EXTENSIONS.has(getFileExtension(fileName))
}

/** The editor server's origin: the only origin whose frame messages are taken, and the target of ours. */
export function editorOrigin(): string {
  try {
    return new URL(state.collaboraUrl).origin
  } catch {
    return ''
  }
}

function wopiSourceBase(): string {
  const configured = window.TERVALO_CONFIG?.wopiSourceUrl
  if (configured) return trimmedSlash(configured)
  const bridge = new URL(state.bridgeUrl)
  return bridge.protocol + '//' + bridge.hostname + ':' + WOPI_SOURCE_PORT + WOPI_SOURCE_PATH
}

export function buildEditorUrls(storagePath: string, readOnly: boolean): { wopiSrc: string; editorUrl: string } {
  const wopiSrc = wopiSourceBase() + '/' + encodeURIComponent(storagePath)
  const editorUrl =
    trimmedSlash(state.collaboraUrl) +
    '/browser/' +
    DISCOVERY_HASH +
    '/cool.html?WOPISrc=' +
    encodeURIComponent(wopiSrc) +
    '&access_token=' +
    encodeURIComponent(state.token) +
    '&permission=' +
    (readOnly ? 'readonly' : 'edit') +
    '&lang=en'
  return { wopiSrc, editorUrl }
}

/** At logout: tells the bridge to forget the token (failures ignored), then forgets token and credentials. */
export async function unregisterCollabora(): Promise<void> {
  const token = state.token
  const bridgeUrl = state.bridgeUrl || trimmedSlash(prefText('WopiBridgeUrl').trim())
  state.token = ''
  state.credentials = null
  state.failed = false
  enabled.value = false
  lastError.value = ''
  if (!token || !bridgeUrl) return
  try {
    await httpCall(bridgeUrl + '/unregister', {
      body: JSON.stringify({ token }),
      contentType: 'application',
      contentSubtype: 'json',
      timeout: BRIDGE_TIMEOUT_SECONDS,
    })
  } catch {
    // the bridge forgets unused tokens on its own
  }
}
