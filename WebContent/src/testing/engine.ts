// The engine for tests: the real WebAssembly build when it has been built
// (TERVALO_ENGINE_DIR, else ../build/engine-wasm), otherwise the given stand-ins
// for the few exports a test needs.
import { existsSync, readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { pathToFileURL } from 'node:url'
import { initEngine, type Engine, type EngineModule } from '../services/core/engine/engine'

export const ENGINE_DIR = resolve(process.cwd(), process.env.TERVALO_ENGINE_DIR || '../build/engine-wasm')

export function realEngineBuilt(): boolean {
  return existsSync(resolve(ENGINE_DIR, 'tervalo_engine.js')) && existsSync(resolve(ENGINE_DIR, 'tervalo_engine_bg.wasm'))
}

export async function loadRealEngine(): Promise<Engine> {
  const glue = (await import(/* @vite-ignore */ pathToFileURL(resolve(ENGINE_DIR, 'tervalo_engine.js')).href)) as EngineModule
  await glue.default(readFileSync(resolve(ENGINE_DIR, 'tervalo_engine_bg.wasm')))
  return glue
}

export async function engineForTests(standIns: Partial<Engine>): Promise<Engine> {
  if (realEngineBuilt()) return loadRealEngine()
  return standIns as Engine
}

/**
 * Loads the real engine into the page's engine module the way the application's start does,
 * so that code calling the typed wrappers of services/core/engine reaches the real exports.
 */
export async function installRealEngine(): Promise<void> {
  const script = document.createElement('script')
  // A type the test page does not run: only the address tells the loader where to look.
  script.type = 'text/x-page-script'
  script.src = pathToFileURL(ENGINE_DIR).href + '/app.js'
  document.head.append(script)
  const pageFetch = globalThis.fetch
  globalThis.fetch = (async () => new Response(readFileSync(resolve(ENGINE_DIR, 'tervalo_engine_bg.wasm')))) as typeof fetch
  try {
    await initEngine()
  } finally {
    globalThis.fetch = pageFetch
    script.remove()
  }
}
