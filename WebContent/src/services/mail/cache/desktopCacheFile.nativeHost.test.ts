// The desktop cache file through the program's own cache-file commands: every command the page
// issues runs in the command-line invoker, with the data folder in a private temporary folder.
import { execFile } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest'
import { cacheGetStats, cacheInit, cacheIndexAndStore, cacheExportJson, cacheShutdown } from '../../core/engine/cache'
import { ENGINE_DIR, installRealEngine } from '../../../testing/engine'
import { removeNativeBridge } from '../../../testing/nativeBridge'
import { getDesktopCacheStats, loadDesktopCache, shutdownDesktopCache } from './desktopCacheFile'
import { cacheEmails, getFolderMeta, setFolderMeta } from './offlineCache'
import { forgetCacheUser, setCacheUsername } from './recordEncoding'

const INVOKER = resolve(ENGINE_DIR, '..', 'tervalo-invoke')
const dataHome = mkdtempSync(join(tmpdir(), 'tervalo-cache-file-'))
const cacheFile = (name: string) => join(dataHome, 'tervalo', 'Cache', name)

function invokeProgram(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return new Promise((done, fail) => {
    execFile(INVOKER, [cmd, JSON.stringify(args)], { env: { ...process.env, XDG_DATA_HOME: dataHome } }, (error, stdout) => {
      if (error) fail(stdout.replace(/^error: /, '').trim() || error.message)
      else done(JSON.parse(stdout))
    })
  })
}

describe.skipIf(!existsSync(INVOKER))('the cache file through the program’s commands', () => {
  beforeAll(async () => {
    await installRealEngine()
    window.__TERVALO__ = { invoke: invokeProgram, transformCallback: () => 1 }
    setCacheUsername('anna@example.test')
  })

  afterEach(() => {
    shutdownDesktopCache()
    cacheShutdown()
  })

  afterAll(() => {
    forgetCacheUser()
    removeNativeBridge()
    rmSync(dataHome, { recursive: true, force: true })
  })

  it('starts a new user empty, writes at logout and reads it all back at the next login', async () => {
    expect(await loadDesktopCache('anna@example.test')).toBe(true)
    expect(getDesktopCacheStats()).toEqual({ folderCount: 0, emailCount: 0 })
    await cacheEmails('INBOX', [
      { uid: '3', from: 'Bert <bert@example.test>', to: '', subject: 'Plan', date: new Date(5000), size: 10, flags: [], hasAttachment: false },
    ])
    await setFolderMeta('INBOX', { uidValidity: 9, messageCount: 1, lastSync: 5, syncID: 's1', clientID: 'desktop-1' })
    shutdownDesktopCache()
    expect(await loadDesktopCache('anna@example.test')).toBe(true)
    expect(JSON.parse(readFileSync(cacheFile('anna@example.test_cache.json'), 'utf8'))).toMatchObject({ username: 'anna@example.test' })
    expect(getDesktopCacheStats()).toEqual({ folderCount: 1, emailCount: 1 })
    expect(await getFolderMeta('INBOX')).toMatchObject({ uidValidity: 9, syncID: 's1', clientID: 'desktop-1' })
  })

  it('reads a file that a byte-order mark begins', async () => {
    cacheInit('bert')
    cacheIndexAndStore('[{"uid":"1","subject":"a"},{"uid":"2","subject":"b"}]', 'Sent', 'bert')
    mkdirSync(cacheFile(''), { recursive: true })
    writeFileSync(cacheFile('bert_cache.json'), '\uFEFF' + cacheExportJson())
    cacheShutdown()
    expect(await loadDesktopCache('bert')).toBe(true)
    expect(cacheGetStats()).toMatchObject({ folderCount: 1, emailCount: 2, folders: ['Sent'] })
  })
})
