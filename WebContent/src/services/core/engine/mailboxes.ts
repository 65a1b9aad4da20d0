// The engine's mailbox exports: the mailbox tree, the names of a listing, the
// server's folder events and the favourite mailboxes preference.
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

/** The top-level nodes of the tree the entries make, special folders in the given order. */
export function buildMailboxTree<T>(entries: readonly unknown[], specialFolderOrder: Readonly<Record<string, number>>): T[] {
  return JSON.parse(getEngine().buildMailboxTree(JSON.stringify(entries), JSON.stringify(specialFolderOrder))) as T[]
}

/** The mailbox names of a mailboxList answer. */
export function processMailboxNames(data: TARNELElement[]): string[] {
  return JSON.parse(getEngine().processMailboxNames(JSON.stringify(data))) as string[]
}

export interface FolderReportItem {
  mode: string
  uid: string
}

/** What an asynchronous folderReport says: which message, and how it changed. */
export function processFolderReportItem(element: TARNELElement): FolderReportItem {
  return JSON.parse(getEngine().processFolderReportItem(JSON.stringify(element))) as FolderReportItem
}

export interface FolderSyncRecord extends FolderReportItem {
  data: unknown
}

/** The changes of a folderSync answer, in the server's order. */
export function processFolderSyncResponse(data: TARNELElement[]): FolderSyncRecord[] {
  return JSON.parse(getEngine().processFolderSyncResponse(JSON.stringify(data))) as FolderSyncRecord[]
}

/** The favourite mailbox paths of a prefsRead answer. */
export function parseFavoritesXml(data: TARNELElement[]): string[] {
  return JSON.parse(getEngine().parseFavoritesXml(JSON.stringify(data))) as string[]
}

/** The prefsStore body that stores the favourite mailbox paths. */
export function buildFavoritesXml(paths: readonly string[]): string {
  return getEngine().buildFavoritesXml(JSON.stringify(paths))
}
