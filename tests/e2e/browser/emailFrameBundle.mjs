// The message display policy's test page, built from the web application's sources: the real
// sanitiser and message frame, reached through `window.emailFrameHarness` (see
// WebContent/src/testing/emailFrameHarness.ts), and the hostile mail fixtures the unit tests use.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import vue from '../../../WebContent/node_modules/@vitejs/plugin-vue/dist/index.mjs'
import { build } from '../../../WebContent/node_modules/vite/dist/node/index.js'

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../../WebContent')

export const hostileMail = JSON.parse(
  readFileSync(join(webDir, 'src/services/mail/display/testdata/hostileMail.json'), 'utf8'),
)

/** Builds the page's script; `script` is its text, `remove()` deletes the build. */
export function buildEmailFrameBundle() {
  return buildHarnessBundle('src/testing/emailFrameHarness.ts')
}

/** Builds a test page's script from an entry of the web application's sources (relative to WebContent). */
export async function buildHarnessBundle(entry) {
  const dir = mkdtempSync(join(tmpdir(), 'tervalo-email-frame-'))
  await build({
    root: webDir,
    configFile: false,
    logLevel: 'warn',
    plugins: [vue()],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir: dir,
      emptyOutDir: true,
      minify: false,
      lib: { entry: join(webDir, entry), formats: ['es'], fileName: () => 'harness.js' },
    },
  })
  return {
    script: readFileSync(join(dir, 'harness.js'), 'utf8'),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  }
}

/** The page, loading the script from `harness.js` or carrying it inline. */
export function harnessPage(script) {
  const tag = script
    ? `<script type="module">${script.replaceAll('</script', '<\\/script')}</script>`
    : '<script type="module" src="harness.js"></script>'
  return `<!DOCTYPE html><html><body><div id="app"></div>${tag}</body></html>`
}
