// Loads the engine's real build into the page's own engine module, the way the
// application does at start-up, so code under test reaches it through the
// ordinary wrappers instead of a mock.
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { pathToFileURL } from 'node:url'
import { initEngine } from '../services/engine'
import { ENGINE_DIR } from './engine'

export async function loadPageEngine(): Promise<void> {
  const folder = pathToFileURL(ENGINE_DIR).href + '/'
  const script = document.createElement('script')
  // A type the test page does not run: only its address tells the loader where the files are.
  script.type = 'text/x-page-script'
  script.src = folder + 'app.js'
  document.head.append(script)
  const realFetch = globalThis.fetch
  globalThis.fetch = (async (input: RequestInfo | URL, init?: RequestInit) =>
    String(input) === folder + 'tervalo_engine_bg.wasm'
      ? new Response(readFileSync(resolve(ENGINE_DIR, 'tervalo_engine_bg.wasm')))
      : realFetch(input, init)) as typeof fetch
  try {
    await initEngine()
  } finally {
    globalThis.fetch = realFetch
    script.remove()
  }
}
