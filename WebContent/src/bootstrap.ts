// Starts the application: string tables and language, the engine, the
// remembered password, then the application with its stores and router.
import { createPinia } from 'pinia'
import { createApp, type App as VueApp } from 'vue'
import App from './App.vue'
import { $t, saveLocale, setLocale } from './i18n'
import { initI18n } from './i18n/setup'
import { invokeNative, isNativeShellHost } from './platform/host'
import { reportPageErrors } from './platform/pageErrors'
import { createAppRouter } from './router'
import { registerApplicationResets } from './services/core/applicationResets'
import type * as MailConsoleHooks from './services/mail/mailConsoleHooks'
import { watchConnectivity } from './services/core/connectivity'
import { CREDENTIAL_KEY, getPasswordMode, getRememberedPassword, setRememberedPassword } from './services/core/credentials'
import { initEngine } from './services/core/engine/engine'

declare global {
  interface Window {
    setLanguage?: (code: string) => void
    testMailboxSync?: typeof MailConsoleHooks.testMailboxSync
    clearCache?: typeof MailConsoleHooks.clearCache
    debugEmail?: () => Promise<unknown>
  }
}

const MAC_CLICK_AFTER_CONTEXT_MENU_MS = 500

/**
 * On a Mac a secondary click also delivers a click right after the context
 * menu event; that click would act on what the menu was opened for.
 */
export function installMacContextMenuGuard(): void {
  const isMac = navigator.platform === 'MacIntel' || navigator.userAgent.includes('Macintosh')
  if (!isMac) return
  let lastContextMenu = -Infinity
  document.addEventListener(
    'contextmenu',
    () => {
      lastContextMenu = Date.now()
    },
    true,
  )
  document.addEventListener(
    'click',
    (event) => {
      if (Date.now() - lastContextMenu < MAC_CLICK_AFTER_CONTEXT_MENU_MS) {
        event.stopImmediatePropagation()
        event.preventDefault()
      }
    },
    true,
  )
}

export function installConsoleHooks(): void {
  // The mail side loads with the first signed-in view, not with the start.
  const hooks = () => import('./services/mail/mailConsoleHooks')
  window.testMailboxSync = async (mailbox, syncID) => (await hooks()).testMailboxSync(mailbox, syncID)
  window.clearCache = async () => (await hooks()).clearCache()
  window.debugEmail = async () => (await hooks()).debugEmail()
  window.setLanguage = (code: string) => {
    setLocale(code)
    saveLocale(code)
  }
}

/** Reads a password the user chose to keep in the system's credential store. */
async function restoreRememberedPassword(): Promise<void> {
  if (!isNativeShellHost() || getRememberedPassword() !== null || getPasswordMode() !== 'persistent') return
  try {
    const password = await invokeNative<string | null>('get_credential', { key: CREDENTIAL_KEY })
    if (password) setRememberedPassword(password)
  } catch {
    // without it the user types the password once more
  }
}

export async function mountApplication(selector = '#app'): Promise<VueApp> {
  await initEngine()
  await restoreRememberedPassword()
  const app = createApp(App)
  reportPageErrors(app)
  app.use(createPinia())
  app.use(createAppRouter())
  app.config.globalProperties.$t = $t
  app.mount(selector)
  return app
}

/** Runs the whole start; the returned promise settles when the application is mounted or failed to. */
export function startApplication(): Promise<VueApp | null> {
  registerApplicationResets()
  initI18n()
  installMacContextMenuGuard()
  watchConnectivity()
  const started = mountApplication().catch((failure: unknown) => {
    // Without the engine the application cannot work; the page stays empty.
    console.error('tervalo could not start:', failure)
    return null
  })
  installConsoleHooks()
  return started
}
