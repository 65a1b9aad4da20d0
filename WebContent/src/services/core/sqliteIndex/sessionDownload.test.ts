import { afterEach, describe, expect, it, vi } from 'vitest'
import { installNativeBridge, removeNativeBridge } from '../../../testing/nativeBridge'
import { initTARNELClient } from '../tarnel'
import { downloadSessionFile, isContainedPath, privateFilePath } from './sessionDownload'
import { isSqliteFile } from './sqlJs'

type WithHostObject = Window & { chrome?: unknown }

afterEach(() => {
  removeNativeBridge()
  delete window.TERVALO_DESKTOP
  delete (window as WithHostObject).chrome
  localStorage.clear()
})

const PATH = '/Session/s1/DOWNLOAD/private/index/mail.db'

describe('downloading a session file', () => {
  it('asks the desktop program for the file at the stored server address', async () => {
    localStorage.setItem('tarnel_server', 'https://mail.example.test/')
    const invoke = installNativeBridge({ download_file_base64: () => 'AQID' })
    expect(await downloadSessionFile(PATH)).toEqual(new Uint8Array([1, 2, 3]))
    expect(invoke).toHaveBeenCalledWith('download_file_base64', { url: 'https://mail.example.test' + PATH })
  })

  it.each([
    ['an empty answer', () => ''],
    ['a failed command', () => Promise.reject('HTTP request failed')],
  ])('has nothing from the desktop program on %s', async (_, answer) => {
    installNativeBridge({ download_file_base64: answer })
    expect(await downloadSessionFile(PATH)).toBeNull()
  })

  it.each([
    ['Base64 bytes', 'AQID', new Uint8Array([1, 2, 3])],
    ['an error object', '{"error":"404"}', null],
    ['nothing', '', null],
  ])('takes %s from the other desktop host', async (_, answer, expected) => {
    initTARNELClient({ baseUrl: 'https://groupware.test' })
    const DownloadFileBase64 = vi.fn(() => answer)
    window.TERVALO_DESKTOP = true
    ;(window as WithHostObject).chrome = { webview: { hostObjects: { sync: { tervaloProxy: { DownloadFileBase64 } } } } }
    expect(await downloadSessionFile(PATH)).toEqual(expected)
    expect(DownloadFileBase64).toHaveBeenCalledWith('https://groupware.test' + PATH)
  })

  it('fetches from the page origin in a browser and has nothing on a failure status', async () => {
    const fetch = vi.fn(async () => new Response(new Uint8Array([7]), { status: 200 }))
    vi.stubGlobal('fetch', fetch)
    expect(await downloadSessionFile(PATH)).toEqual(new Uint8Array([7]))
    expect(fetch).toHaveBeenCalledWith(window.location.origin + PATH)
    fetch.mockResolvedValueOnce(new Response('gone', { status: 404 }))
    expect(await downloadSessionFile(PATH)).toBeNull()
  })
})

describe('paths the server names', () => {
  it.each([
    ['index/added.json', true],
    ['a b/c.json', true],
    ['../other/file', false],
    ['index/../../x', false],
    ['/etc/passwd', false],
    ['index//x', false],
    ['./x', false],
    ['', false],
  ])('%s stays inside the private folder: %s', (path, contained) => {
    expect(isContainedPath(path)).toBe(contained)
  })

  it('encodes each segment of the download path', () => {
    expect(privateFilePath('s1', 'my index/a#b?.json')).toBe('/Session/s1/DOWNLOAD/private/my%20index/a%23b%3F.json')
  })
})

it('accepts only files of at least 100 bytes that begin with the SQLite header', () => {
  const header = new TextEncoder().encode('SQLite format 3\0')
  const file = (size: number, start: Uint8Array) => {
    const bytes = new Uint8Array(size)
    bytes.set(start)
    return bytes
  }
  expect(isSqliteFile(file(100, header))).toBe(true)
  expect(isSqliteFile(file(99, header))).toBe(false)
  expect(isSqliteFile(file(4096, new TextEncoder().encode('<!DOCTYPE html>')))).toBe(false)
})
