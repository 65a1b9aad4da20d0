// Writes the engine's declarations for the type check: the same generator, export table and
// source filter as the WebAssembly build, so the page's engine type is the build's, and a
// renamed or changed export fails the type check at once, with or without a built engine.
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const glue = join(root, 'engine/glue')
const engineSources = join(root, 'engine/src')
// The WebAssembly build leaves out only the native host's side of the imports.
const sources = readdirSync(engineSources, { recursive: true })
  .filter((file) => file.endsWith('.cpp') && !file.endsWith('_native.cpp'))
  .map((file) => join(engineSources, file))
const output = join(root, 'WebContent/src/services/core/engine/generated/tervalo_engine.d.ts')

execFileSync(
  process.execPath,
  [
    join(glue, 'generate_glue.mjs'),
    '--table',
    join(glue, 'exports.json'),
    '--runtime',
    join(glue, 'glue_runtime.js'),
    '--dts',
    output,
    '--sources',
    ...sources,
  ],
  { stdio: 'inherit' },
)
