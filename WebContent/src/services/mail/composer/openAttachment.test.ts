// Opening a composer attachment in a browser: what the new window gets to show.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { openComposerAttachment, openUrlWithHandler } from './openAttachment'

let shownTypes: string[]
let opened: string[]

beforeEach(() => {
  shownTypes = []
  opened = []
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    shownTypes.push((blob as Blob).type)
    return 'blob:shown'
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined)
  vi.spyOn(window, 'open').mockImplementation((url) => {
    opened.push(String(url))
    return null
  })
})
afterEach(() => vi.useRealTimers())

describe('openUrlWithHandler in a browser', () => {
  it.each([
    ['page.html', undefined, 'text/plain;charset=utf-8'],
    ['drawing.svg', 'image/svg+xml', 'text/plain;charset=utf-8'],
    ['data.xml', undefined, 'text/plain;charset=utf-8'],
    ['run.js', undefined, 'text/plain;charset=utf-8'],
    ['blob.bin', undefined, 'text/plain;charset=utf-8'],
    ['report.pdf', undefined, 'application/pdf'],
    ['photo.png', undefined, 'image/png'],
  ])('shows %s fetched from the server as %s', async (name, type, shown) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('bytes')),
    )
    await openUrlWithHandler('https://server.test/part', name, type)
    expect(shownTypes).toEqual([shown])
    expect(opened).toEqual(['blob:shown'])
  })

  it.each([
    ['page.html', []],
    ['report.pdf', ['https://server.test/part']],
  ])('opens the URL itself after a failed fetch only for an inert type (%s)', async (name, expected) => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('gone', { status: 404 })),
    )
    await openUrlWithHandler('https://server.test/part', name)
    expect(opened).toEqual(expected)
  })

  it('shows a file from this computer that can run script only as text', async () => {
    await openComposerAttachment({ name: 'page.html', size: 4, type: 'text/html', file: new File(['<p>'], 'page.html') }, () => undefined)
    expect(shownTypes).toEqual(['text/plain;charset=utf-8'])
  })
})
