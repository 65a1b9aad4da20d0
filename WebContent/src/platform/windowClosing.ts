// Work the page finishes before the desktop program's window closes. Closing the window ends the
// program, and a request sent while the page unloads may die with the process; so the host first
// emits "window-closing" and waits (briefly) until every registered piece of work has settled.
import { listen } from './event'
import { isNativeShellHost } from './host'

export const WINDOW_CLOSING_EVENT = 'window-closing'

const works = new Set<() => Promise<unknown>>()
let listening = false

/** Registers work to finish before the window closes; outside the desktop program it never runs. */
export function registerBeforeWindowCloses(work: () => Promise<unknown>): void {
  works.add(work)
  if (listening || !isNativeShellHost()) return
  listening = true
  listen(WINDOW_CLOSING_EVENT, runBeforeWindowCloses).catch(() => {
    listening = false
  })
}

/** Runs every registered piece of work; one that fails does not stop the others. */
export async function runBeforeWindowCloses(): Promise<void> {
  await Promise.allSettled([...works].map((work) => work()))
}
