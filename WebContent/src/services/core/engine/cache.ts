// The engine's mail cache: one in-memory store per signed-in user, holding the
// cached summaries of each folder, their sync points and a search index. Its
// file form is the JSON text it exports and loads.
import { getEngine } from './engine'

/** Starts an empty cache for the user. */
export function cacheInit(userName: string): boolean {
  return getEngine().cacheInit(userName)
}

export function cacheShutdown(): void {
  getEngine().cacheShutdown()
}

/** Loads the cache from its file text; false when the text is unreadable. */
export function cacheLoadFromJson(text: string): boolean {
  return getEngine().cacheLoadFromJson(text)
}

/** The cache as its file text. */
export function cacheExportJson(): string {
  return getEngine().cacheExportJson()
}

export function cacheIsDirty(): boolean {
  return getEngine().cacheIsDirty()
}

export function cacheClearDirty(): void {
  getEngine().cacheClearDirty()
}

export function cacheClearAll(): void {
  getEngine().cacheClearAll()
}

export function cacheClearFolder(folder: string): void {
  getEngine().cacheClearFolder(folder)
}

export function cacheGetStats<T = Record<string, unknown>>(): T {
  return JSON.parse(getEngine().cacheGetStats()) as T
}

/**
 * Builds and stores the index entries of a page of items; the number stored.
 * `recordsText` is the items' JSON array, written by the cache's record rules.
 */
export function cacheIndexAndStore(recordsText: string, folder: string, userName: string): number {
  return getEngine().cacheIndexAndStore(recordsText, folder, userName)
}

/** Replaces a cached message's flags; true when the entry changed. */
export function cacheUpdateFlags(folder: string, uid: string, flags: readonly string[]): boolean {
  return getEngine().cacheUpdateFlags(folder, uid, JSON.stringify(flags))
}

/** Removes a cached message; true when one was removed. */
export function cacheRemoveEmail(folder: string, uid: string): boolean {
  return getEngine().cacheRemoveEmail(folder, uid)
}

export function cacheGetFolderMeta<T = Record<string, unknown>>(folder: string): T | null {
  return JSON.parse(getEngine().cacheGetFolderMeta(folder)) as T | null
}

/** Stores the folder's sync point; false when the cache refuses it. */
export function cacheSetFolderMeta(folder: string, meta: Record<string, unknown>): boolean {
  return getEngine().cacheSetFolderMeta(folder, JSON.stringify(meta))
}

export function cacheGetEmails<T = Record<string, unknown>>(folder: string): T[] {
  return JSON.parse(getEngine().cacheGetEmails(folder)) as T[]
}

export function cacheGetEmailCount(folder: string): number {
  return getEngine().cacheGetEmailCount(folder)
}

export function cacheSearch<T = Record<string, unknown>>(options: Record<string, unknown>): T {
  return JSON.parse(getEngine().cacheSearch(JSON.stringify(options))) as T
}
