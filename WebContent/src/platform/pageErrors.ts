// In the desktop program nobody sees the page's console: an uncaught error, an unhandled
// rejection or an error inside a component is written to the program's log with the level
// "ERROR", where a person reporting a fault, and the tests driving the real window, find it.
import type { App } from 'vue'
import { invokeNative, isNativeShellHost } from './host'

export const PAGE_ERROR_LEVEL = 'ERROR'

function describe(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`
  return String(error)
}

function logPageError(text: string): void {
  invokeNative('js_log', { level: PAGE_ERROR_LEVEL, msg: text }).catch(() => undefined)
}

/** Only in the desktop program; a browser keeps its console. */
export function reportPageErrors(app: App): void {
  if (!isNativeShellHost()) return
  window.addEventListener('error', (event) => {
    logPageError(`Uncaught ${describe(event.error ?? event.message)} (${event.filename}:${event.lineno})`)
  })
  window.addEventListener('unhandledrejection', (event) => logPageError(`Unhandled rejection: ${describe(event.reason)}`))
  app.config.errorHandler = (error, _instance, info) => {
    logPageError(`Error in ${info}: ${describe(error)}`)
    console.error(error)
  }
}
