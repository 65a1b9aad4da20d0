// The engine's file storage processors: each turns the elements of one answer
// into the records the file views show (processSkinFileRead into plain text).
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

const encoded = (data: TARNELElement[]) => JSON.stringify(data)

export function processFileAttributes<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processFileAttributes(encoded(data))) as T
}

export function processSharedFolders<T>(data: TARNELElement[]): T[] {
  return JSON.parse(getEngine().processSharedFolders(encoded(data))) as T[]
}

export function processFileList<T>(data: TARNELElement[]): T[] {
  return JSON.parse(getEngine().processFileList(encoded(data))) as T[]
}

export function processListFiles<T>(data: TARNELElement[]): T[] {
  return JSON.parse(getEngine().processListFiles(encoded(data))) as T[]
}

export function processFileRead<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processFileRead(encoded(data))) as T
}

export function processFileDirInfo<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processFileDirInfo(encoded(data))) as T
}

export function processSkinFileRead(data: TARNELElement[]): string {
  return getEngine().processSkinFileRead(encoded(data))
}

export function processFetchItemAttributes<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processFetchItemAttributes(encoded(data))) as T
}
