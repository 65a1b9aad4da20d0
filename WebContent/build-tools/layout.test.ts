// @vitest-environment node
// The desktop program embeds the build folder by file name, so the names and
// the page itself are part of its contract.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { build } from 'vite'
import { realEngineBuilt } from '../src/testing/engine'

const root = resolve(__dirname, '..')
let outDir: string

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'tervalo-dist-'))
  await build({ root, configFile: join(root, 'vite.config.ts'), mode: 'production', logLevel: 'silent', build: { outDir, emptyOutDir: true } })
}, 120000)

afterAll(() => rmSync(outDir, { recursive: true, force: true }))

describe('the build folder', () => {
  it('holds the page, its modules, styles, libraries and pictures under their fixed names', () => {
    const names = readdirSync(outDir)
    expect(names).toEqual(
      expect.arrayContaining([
        'index.html',
        'app.js',
        'index.css',
        'event.js',
        'MainLayout.vue_vue_type_script_setup_true_lang.js',
        'LoginView.js',
        'MailView.js',
        'CalendarView.js',
        'ContactsView.js',
        'FilesView.js',
        'ChatView.js',
        'NotesView.js',
        'TasksView.js',
        'SettingsView.js',
        'fullcalendar.min.js',
        'sql-wasm-browser.js',
        'sql-wasm.wasm',
        'logo.png',
        'vite.svg',
        'tervalo-config.js',
      ]),
    )
    expect(names.filter((name) => /-[A-Za-z0-9_-]{8}\.(js|css)$/.test(name))).toEqual([])
  })

  it.skipIf(!realEngineBuilt())('carries the engine from its own build', () => {
    expect(readdirSync(outDir)).toEqual(expect.arrayContaining(['tervalo_engine.js', 'tervalo_engine_bg.wasm', 'tervalo_engine.d.ts']))
    expect(readFileSync(join(outDir, 'tervalo_engine_bg.wasm')).subarray(0, 4)).toEqual(Buffer.from([0, 0x61, 0x73, 0x6d]))
  })

  it('writes the page exactly', () => {
    expect(readFileSync(join(outDir, 'index.html'), 'utf8')).toBe(
      [
        '<!doctype html>',
        '<html lang="en">',
        '  <head>',
        '    <meta charset="UTF-8" />',
        '    <link rel="icon" type="image/svg+xml" href="./vite.svg" />',
        '    <meta name="viewport" content="width=device-width, initial-scale=1.0" />',
        '    <title>tervalo</title>',
        '    <script src="./fullcalendar.min.js"></script>',
        '    <script type="module" crossorigin src="./app.js"></script>',
        '    <link rel="stylesheet" crossorigin href="./index.css">',
        '  </head>',
        '  <body>',
        '    <div id="app"></div>',
        '  </body>',
        '</html>',
        '',
      ].join('\n'),
    )
  })

  it('draws the logo as a 1024 × 1024 RGB picture', () => {
    const png = readFileSync(join(outDir, 'logo.png'))
    expect(png.subarray(1, 4).toString('latin1')).toBe('PNG')
    expect(png.readUInt32BE(16)).toBe(1024)
    expect(png.readUInt32BE(20)).toBe(1024)
    expect(png[25]).toBe(2)
  })

  it('sets the configuration global to the page origin', () => {
    expect(readFileSync(join(outDir, 'tervalo-config.js'), 'utf8')).toContain('window.OSTRELL_CONFIG = { serverUrl: window.location.origin }')
  })

  it('loads the calendar library as a classic script that defines its global', () => {
    expect(readFileSync(join(outDir, 'fullcalendar.min.js'), 'utf8')).toMatch(/FullCalendar/)
  })
})
