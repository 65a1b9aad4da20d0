// The user's layout choices, kept on the server as one account preference
// holding a JSON text. One record serves every component of the page, and
// changes are saved one second after the last one.
import { reactive, ref, type Ref } from 'vue'
import { isDesktopHost } from '../platform/host'
import { getTARNELClient, xmlEscape, type TARNELElement } from '../services/core/tarnel'

export type EmailListLayout = 'compact' | 'comfortable' | 'twoline' | 'spacious'
export type ThemeChoice = 'light' | 'dark' | 'system'

export interface LayoutPrefs {
  sidebarCollapsed: boolean
  sidebarWidth: number
  emailListWidth: number
  readingPaneWidth: number
  searchReadingPaneWidth: number
  emailListLayout: EmailListLayout
  theme: ThemeChoice
  density: string
  previewOnSelect: boolean
  markReadDelay: number
  // Keys stored by another version of the client are kept and written back.
  [key: string]: unknown
}

export const LAYOUT_DEFAULTS: Readonly<LayoutPrefs> = Object.freeze({
  sidebarCollapsed: false,
  sidebarWidth: 192,
  emailListWidth: 350,
  readingPaneWidth: 550,
  searchReadingPaneWidth: 550,
  emailListLayout: 'comfortable',
  theme: 'system',
  density: 'comfortable',
  previewOnSelect: true,
  markReadDelay: 1000,
})

export const SAVE_DELAY_MS = 1000

// The desktop and the browser client keep separate layouts for one account.
export const LAYOUT_PREF_NAME = isDesktopHost() ? 'TervaloDesktop' : 'Tervalo'

const prefs = reactive<LayoutPrefs>({ ...LAYOUT_DEFAULTS })
const loaded = ref(false)
const saving = ref(false)
let saveTimer: ReturnType<typeof setTimeout> | null = null
// A save asked for while one runs is sent when it ends, so the last change is never lost.
let saveAgain = false

function replacePrefs(next: Record<string, unknown>): void {
  for (const key of Object.keys(prefs)) delete prefs[key]
  Object.assign(prefs, next)
}

async function loadPreferences(): Promise<LayoutPrefs> {
  try {
    const { data } = await getTARNELClient().request('prefsRead')
    const stored = (data[0]?._children ?? []).find((child: TARNELElement) => child._tagName === LAYOUT_PREF_NAME && Boolean(child._text))
    if (stored) {
      try {
        const parsed: unknown = JSON.parse(stored._text!)
        if (parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)) {
          replacePrefs({ ...LAYOUT_DEFAULTS, ...(parsed as Record<string, unknown>) })
        }
      } catch {
        // a stored text that is not JSON leaves the current values
      }
    }
  } catch {
    // the defaults, or what is in memory, serve until the next load
  }
  loaded.value = true
  return prefs
}

async function savePreferences(): Promise<void> {
  if (saving.value) {
    saveAgain = true
    return
  }
  saving.value = true
  try {
    do {
      saveAgain = false
      const body = '<' + LAYOUT_PREF_NAME + '>' + xmlEscape(JSON.stringify(prefs)) + '</' + LAYOUT_PREF_NAME + '>'
      try {
        await getTARNELClient().request('prefsStore', { body })
      } catch {
        // the layout stays in memory; the next change tries again
      }
    } while (saveAgain)
  } finally {
    saving.value = false
  }
}

function savePreferencesDebounced(): void {
  if (saveTimer !== null) clearTimeout(saveTimer)
  saveTimer = setTimeout(() => {
    saveTimer = null
    void savePreferences()
  }, SAVE_DELAY_MS)
}

function setPref<K extends keyof LayoutPrefs>(key: K, value: LayoutPrefs[K], save = true): void {
  prefs[key] = value
  if (save) savePreferencesDebounced()
}

export interface LayoutPreferences {
  prefs: LayoutPrefs
  loaded: Ref<boolean>
  saving: Ref<boolean>
  loadPreferences: () => Promise<LayoutPrefs>
  savePreferences: () => Promise<void>
  savePreferencesDebounced: () => void
  setPref: <K extends keyof LayoutPrefs>(key: K, value: LayoutPrefs[K], save?: boolean) => void
}

export function useLayoutPreferences(): LayoutPreferences {
  return { prefs, loaded, saving, loadPreferences, savePreferences, savePreferencesDebounced, setPref }
}
