// Loads the WebAssembly engine once and hands its exports to the area modules
// beside this file (mail, cache, files, …), the only code that calls them.
// The exports' types are the declarations the engine's glue generator writes
// from its export table, so a renamed or changed export fails the type check
// of every caller. Every call is synchronous, JSON text in and out; the area
// modules turn values into that text and back.
import type * as EngineGlue from './generated/tervalo_engine'

/** The glue module's namespace as the loader imports it. */
export type EngineModule = typeof EngineGlue

/** The engine's exports (text in; text, boolean or count out). */
export type Engine = Omit<EngineModule, 'default' | 'initEngineModule' | 'initSync'>

let loaded: Engine | null = null
let pending: Promise<void> | null = null

/** The folder of the application's own script, where the engine files lie beside it. */
export function engineFolder(): string {
  for (const script of Array.from(document.querySelectorAll<HTMLScriptElement>('script[src]'))) {
    const src = script.src
    if (src.includes('app.js') || src.includes('MailView.js')) return src.slice(0, src.lastIndexOf('/') + 1)
  }
  return './'
}

async function load(): Promise<void> {
  const folder = engineFolder()
  const glue = (await import(/* @vite-ignore */ folder + 'tervalo_engine.js')) as EngineModule
  const response = await fetch(folder + 'tervalo_engine_bg.wasm')
  const bytes = new Uint8Array(await response.arrayBuffer())
  await glue.default(bytes)
  loaded = glue
}

/** Loads the engine once per page; a failed load is answered again, never retried. */
export function initEngine(): Promise<void> {
  if (loaded) return Promise.resolve()
  if (!pending) pending = load()
  return pending
}

/** The loaded engine, for the area modules of this folder only. */
export function getEngine(): Engine {
  if (!loaded) throw new Error('WASM engine not initialized — call initEngine() first')
  return loaded
}
