import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { pathToFileURL } from 'node:url'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ENGINE_DIR, realEngineBuilt } from '../../../testing/engine'

const FIXTURE_DIR = resolve(__dirname, '../../../testing/fixtures/engine')
const WASM_MAGIC = new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00])

let fetchMock: ReturnType<typeof vi.fn>

/** Fresh copies of the engine module and the area modules that call it, so every test loads from scratch. */
async function freshEngineModule() {
  vi.resetModules()
  return { ...(await import('./engine')), ...(await import('./protocol')), ...(await import('./mail')) }
}

function pageScript(src: string) {
  const script = document.createElement('script')
  // A type the test page does not run, so only the address matters.
  script.type = 'text/x-page-script'
  script.src = src
  document.head.append(script)
}

beforeEach(() => {
  document.head.innerHTML = ''
  fetchMock = vi.fn(async () => new Response(WASM_MAGIC))
  vi.stubGlobal('fetch', fetchMock)
})

afterEach(() => {
  document.head.innerHTML = ''
})

describe('loading the engine', () => {
  it('loads both files from the folder of the application script, once for calls that overlap', async () => {
    const folder = pathToFileURL(FIXTURE_DIR).href + '/'
    pageScript('https://cdn.example.test/other.js')
    pageScript(folder + 'app.js')
    const engine = await freshEngineModule()
    expect(() => engine.getEngine()).toThrow('WASM engine not initialized — call initEngine() first')
    expect(() => engine.escapeXml('a')).toThrow('WASM engine not initialized — call initEngine() first')
    await Promise.all([engine.initEngine(), engine.initEngine()])
    expect(fetchMock).toHaveBeenCalledTimes(1)
    expect(fetchMock).toHaveBeenCalledWith(folder + 'tervalo_engine_bg.wasm')
    expect(engine.escapeXml('a&b')).toBe('a&amp;b')
    await engine.initEngine()
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })

  it('looks beside the page when no application script is found', async () => {
    const engine = await freshEngineModule()
    expect(engine.engineFolder()).toBe('./')
    pageScript('./MailView.js?v=2')
    expect(engine.engineFolder()).toBe(new URL('./', document.baseURI).href)
  })

  it('keeps a failed load and answers it again without fetching', async () => {
    pageScript(pathToFileURL(FIXTURE_DIR).href + '/app.js')
    fetchMock.mockImplementation(async () => new Response('<html>404 Not Found</html>', { status: 404 }))
    const engine = await freshEngineModule()
    const first = engine.initEngine()
    await expect(first).rejects.toThrow('expected magic word')
    expect(engine.initEngine()).toBe(first)
    await expect(engine.initEngine()).rejects.toThrow('expected magic word')
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })

  it.skipIf(!realEngineBuilt())('loads the real engine and calls it through the wrappers', async () => {
    pageScript(pathToFileURL(ENGINE_DIR).href + '/app.js')
    fetchMock.mockImplementation(async (url: string) => new Response(readFileSync(new URL(url))))
    const engine = await freshEngineModule()
    await engine.initEngine()
    expect(engine.escapeXml('<a & "b">')).toBe('&lt;a &amp; &quot;b&quot;&gt;')
    const tree = { _tagName: 'a', _children: [{ _tagName: 'b', x: '1' }] }
    expect(engine.findNode(tree, 'b')).toEqual({ _tagName: 'b', x: '1' })
    expect(engine.findNode(tree, 'c')).toBeNull()
  })
})

describe('the wrappers', () => {
  it('turns an empty date into now and leaves a record without a date text alone', async () => {
    const { reviveEmailDate } = await freshEngineModule()
    const before = Date.now()
    const revived = reviveEmailDate({ date: '' })
    expect((revived.date as unknown as Date).getTime()).toBeGreaterThanOrEqual(before)
    expect(reviveEmailDate({ date: '2024-05-01T10:00:00Z' }).date).toEqual(new Date('2024-05-01T10:00:00Z'))
    const untouched = { subject: 'x' }
    expect(reviveEmailDate(untouched)).toEqual({ subject: 'x' })
  })
})
