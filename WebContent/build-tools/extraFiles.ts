// Files that the build places beside the bundle under fixed names: the engine
// from its own build, two libraries from their packages, and the logo.
import { existsSync, readFileSync } from 'node:fs'
import { join, resolve } from 'node:path'
import type { Plugin } from 'vite'
import { makeLogoPng } from './logo.ts'

export const ENGINE_FILES = ['tervalo_engine.js', 'tervalo_engine_bg.wasm', 'tervalo_engine.d.ts']

interface ExtraFile {
  fileName: string
  read: () => Uint8Array
}

function packageFile(root: string, pkg: string, relative: string): string {
  return join(root, 'node_modules', pkg, relative)
}

export function extraFiles(root: string, engineDir: string): { files: ExtraFile[]; missingEngine: string[] } {
  const fromDisk = (path: string) => () => readFileSync(path)
  const files: ExtraFile[] = [
    { fileName: 'fullcalendar.min.js', read: fromDisk(packageFile(root, 'fullcalendar', 'index.global.min.js')) },
    { fileName: 'sql-wasm-browser.js', read: fromDisk(packageFile(root, 'sql.js', 'dist/sql-wasm-browser.js')) },
    { fileName: 'sql-wasm.wasm', read: fromDisk(packageFile(root, 'sql.js', 'dist/sql-wasm.wasm')) },
    { fileName: 'logo.png', read: makeLogoPng },
  ]
  const missingEngine: string[] = []
  for (const name of ENGINE_FILES) {
    const path = resolve(root, engineDir, name)
    if (existsSync(path)) files.push({ fileName: name, read: fromDisk(path) })
    else missingEngine.push(name)
  }
  return { files, missingEngine }
}

const CONTENT_TYPES: Record<string, string> = {
  js: 'text/javascript',
  wasm: 'application/wasm',
  png: 'image/png',
  ts: 'text/plain',
}

/** Emits the extra files into the build and serves them in the development server. */
export function tervaloExtraFiles(engineDir: string): Plugin {
  let root = process.cwd()
  return {
    name: 'tervalo-extra-files',
    configResolved(config) {
      root = config.root
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const name = (req.url ?? '').split('?')[0]!.replace(/^\//, '')
        const file = extraFiles(root, engineDir).files.find((entry) => entry.fileName === name)
        if (!file) return next()
        res.setHeader('Content-Type', CONTENT_TYPES[name.split('.').pop() ?? ''] ?? 'application/octet-stream')
        res.end(Buffer.from(file.read()))
      })
    },
    generateBundle() {
      const { files, missingEngine } = extraFiles(root, engineDir)
      if (missingEngine.length > 0) {
        this.warn(`engine files not found in ${resolve(root, engineDir)}: ${missingEngine.join(', ')} (build the engine first)`)
      }
      for (const file of files) this.emitFile({ type: 'asset', fileName: file.fileName, source: file.read() })
    },
  }
}
