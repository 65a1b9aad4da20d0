// Loads the WebAssembly engine once and hands out its exports. Every engine
// call is synchronous, JSON text in and out; the wrappers below turn records
// into that text and back, each named after the export it calls.

/** The glue module's namespace: the exports the web application calls. */
export interface EngineModule {
  default: (source: BufferSource) => Promise<unknown>
  [exportName: string]: unknown
}

/** The exports as the page calls them (text in, text, boolean or count out). */
export type Engine = Record<string, (...args: never[]) => unknown> & {
  parseEmailSummary(itemJson: string, folder: string): string
  normalizePhone(phone: string): string
  parseCsvText(csv: string): string
  findNode(treeJson: string, tag: string): string
  cacheInit(userName: string): boolean
  cacheUpdateFlags(folder: string, uid: string, flagsJson: string): boolean
  cacheRemoveEmail(folder: string, uid: string): boolean
  cacheClearFolder(folder: string): void
  cacheGetStats(): string
  cacheIndexAndStore(itemsJson: string, folder: string, userName: string): number
  cacheLoadFromJson(json: string): boolean
  cacheExportJson(): string
  cacheIsDirty(): boolean
  cacheClearDirty(): void
  cacheClearAll(): void
  cacheShutdown(): void
  cacheGetFolderMeta(folder: string): string
  cacheSetFolderMeta(folder: string, metaJson: string): boolean
  cacheGetEmails(folder: string): string
  cacheGetEmailCount(folder: string): number
  cacheSearch(optionsJson: string): string
  parseEmailSignature(textBody: string, senderName: string, senderEmail: string): string
  escapeXml(text: string): string
  serializeXmlNode(nodeJson: string): string
  getOwnerFromPath(path: string): string
  formatRights(rights: string): string
  getPresetFromRights(rights: string): string
  getRightsFromPreset(preset: string): string
  verifyTotpCode(secret: string, code: string, window: number): boolean
  parseFavoritesXml(prefsJson: string): string
  buildFavoritesXml(pathsJson: string): string
  processFetchItemAttributes(json: string): string
  processFileAttributes(dataJson: string): string
  processSharedFolders(dataJson: string): string
  processFileList(dataJson: string): string
  processListFiles(dataJson: string): string
  processFileRead(dataJson: string): string
  processFileDirInfo(dataJson: string): string
  processSkinFileRead(dataJson: string): string
  processPrefsResponse(dataJson: string): string
  processDirectoryBooks(inputJson: string): string
  processHttpCallResponse(dataJson: string): string
  processSessionReadStatus(dataJson: string): string
  processRosterList(dataJson: string): string
  parseQVXDictionary(text: string): string
  processResultMessage(messageJson: string): string
  parseDate(text: string): string
  splitAddresses(text: string): string
}

let loaded: Engine | null = null
let pending: Promise<void> | null = null

/** The folder of the application's own script, where the engine files lie beside it. */
export function engineFolder(): string {
  for (const script of Array.from(document.querySelectorAll<HTMLScriptElement>('script[src]'))) {
    const src = script.src
    if (src.includes('app.js') || src.includes('MailView.js')) return src.slice(0, src.lastIndexOf('/') + 1)
  }
  return './'
}

async function load(): Promise<void> {
  const folder = engineFolder()
  const glue = (await import(/* @vite-ignore */ folder + 'tervalo_engine.js')) as EngineModule
  const response = await fetch(folder + 'tervalo_engine_bg.wasm')
  const bytes = new Uint8Array(await response.arrayBuffer())
  await glue.default(bytes)
  loaded = glue as unknown as Engine
}

/** Loads the engine once per page; a failed load is answered again, never retried. */
export function initEngine(): Promise<void> {
  if (loaded) return Promise.resolve()
  if (!pending) pending = load()
  return pending
}

export function getEngine(): Engine {
  if (!loaded) throw new Error('WASM engine not initialized — call initEngine() first')
  return loaded
}

// ---- wrappers ----------------------------------------------------------------

export interface DatedRecord {
  date?: string | Date
  [key: string]: unknown
}

/** Turns a record's `date` text into a date (now, when the text is empty). */
export function reviveEmailDate<T extends DatedRecord>(record: T): T {
  if (typeof record.date === 'string') {
    ;(record as DatedRecord).date = record.date ? new Date(record.date) : new Date()
  }
  return record
}

export function toEmailSummary(itemJson: string, folder: string): DatedRecord | null {
  const answer = getEngine().parseEmailSummary(itemJson, folder)
  if (answer === 'null' || answer.includes('"_error"')) return null
  return reviveEmailDate(JSON.parse(answer) as DatedRecord)
}

export function normalizePhone(phone: string): string {
  return getEngine().normalizePhone(phone)
}

export function parseCsvText(csv: string): string[][] {
  return JSON.parse(getEngine().parseCsvText(csv)) as string[][]
}

export function findNode<T = unknown>(treeJson: string, tag: string): T | null {
  const answer = getEngine().findNode(treeJson, tag)
  return answer === 'null' ? null : (JSON.parse(answer) as T)
}

export function cacheInit(userName: string): boolean {
  return Boolean(getEngine().cacheInit(userName))
}

export function cacheUpdateFlags(folder: string, uid: string, flagsJson: string): boolean {
  return Boolean(getEngine().cacheUpdateFlags(folder, uid, flagsJson))
}

export function cacheRemoveEmail(folder: string, uid: string): boolean {
  return Boolean(getEngine().cacheRemoveEmail(folder, uid))
}

export function cacheClearFolder(folder: string): void {
  getEngine().cacheClearFolder(folder)
}

export function cacheGetStats<T = Record<string, unknown>>(): T {
  return JSON.parse(getEngine().cacheGetStats()) as T
}

export function cacheIndexAndStore(itemsJson: string, folder: string, userName: string): number {
  return getEngine().cacheIndexAndStore(itemsJson, folder, userName)
}

export function cacheLoadFromJson(json: string): boolean {
  return Boolean(getEngine().cacheLoadFromJson(json))
}

export function cacheExportJson(): string {
  return getEngine().cacheExportJson()
}

export function cacheIsDirty(): boolean {
  return Boolean(getEngine().cacheIsDirty())
}

export function cacheClearDirty(): void {
  getEngine().cacheClearDirty()
}

export function cacheClearAll(): void {
  getEngine().cacheClearAll()
}

export function cacheShutdown(): void {
  getEngine().cacheShutdown()
}

export function cacheGetFolderMeta<T = Record<string, unknown>>(folder: string): T | null {
  return JSON.parse(getEngine().cacheGetFolderMeta(folder)) as T | null
}

export function cacheSetFolderMeta(folder: string, metaJson: string): boolean {
  return Boolean(getEngine().cacheSetFolderMeta(folder, metaJson))
}

export function cacheGetEmails<T = Record<string, unknown>>(folder: string): T[] {
  return JSON.parse(getEngine().cacheGetEmails(folder)) as T[]
}

export function cacheGetEmailCount(folder: string): number {
  return getEngine().cacheGetEmailCount(folder)
}

export function cacheSearch<T = Record<string, unknown>>(optionsJson: string): T {
  return JSON.parse(getEngine().cacheSearch(optionsJson)) as T
}

export function parseEmailSignature<T = Record<string, unknown>>(textBody: string, senderName: string, senderEmail: string): T {
  return JSON.parse(getEngine().parseEmailSignature(textBody, senderName, senderEmail)) as T
}

/** The single addresses of an address list; commas inside quotes or angle brackets do not split. */
export function splitAddresses(text: string): string[] {
  return JSON.parse(getEngine().splitAddresses(text)) as string[]
}

export function escapeXml(text: string): string {
  return getEngine().escapeXml(text)
}

/** An element tree in the protocol's element form, written as XML (names that are no XML names left out). */
export function serializeXmlNode(element: object): string {
  return getEngine().serializeXmlNode(JSON.stringify(element))
}

export function getOwnerFromPath(path: string): string | null {
  const owner = getEngine().getOwnerFromPath(path)
  return owner === '' ? null : owner
}

export function formatRights(rights: string): string {
  return getEngine().formatRights(rights)
}

export function getPresetFromRights(rights: string): string {
  return getEngine().getPresetFromRights(rights)
}

export function getRightsFromPreset(preset: string): string {
  return getEngine().getRightsFromPreset(preset)
}

/** Whether the code is the secret's one-time password within `window` 30-second steps of now. */
export function verifyTotpCode(secret: string, code: string, window: number): boolean {
  return getEngine().verifyTotpCode(secret, code, window)
}

export function parseFavoritesXml(prefsDataJson: string): string[] {
  return JSON.parse(getEngine().parseFavoritesXml(prefsDataJson)) as string[]
}

export function buildFavoritesXml(pathsJson: string): string {
  return getEngine().buildFavoritesXml(pathsJson)
}

export function processFetchItemAttributes(json: string): string {
  return getEngine().processFetchItemAttributes(json)
}

// The file storage processors answer JSON (processSkinFileRead plain text).
export function processFileAttributes<T>(dataJson: string): T {
  return JSON.parse(getEngine().processFileAttributes(dataJson)) as T
}

export function processSharedFolders<T>(dataJson: string): T[] {
  return JSON.parse(getEngine().processSharedFolders(dataJson)) as T[]
}

export function processFileList<T>(dataJson: string): T[] {
  return JSON.parse(getEngine().processFileList(dataJson)) as T[]
}

export function processListFiles<T>(dataJson: string): T[] {
  return JSON.parse(getEngine().processListFiles(dataJson)) as T[]
}

export function processFileRead<T>(dataJson: string): T {
  return JSON.parse(getEngine().processFileRead(dataJson)) as T
}

export function processFileDirInfo<T>(dataJson: string): T {
  return JSON.parse(getEngine().processFileDirInfo(dataJson)) as T
}

export function processSkinFileRead(dataJson: string): string {
  return getEngine().processSkinFileRead(dataJson)
}

/** The server's dictionary of search hits: mailbox → UIDs. */
export function parseQVXDictionary(text: string): Record<string, number[]> {
  return JSON.parse(getEngine().parseQVXDictionary(text)) as Record<string, number[]>
}

/** One search hit as the engine's search-result record (its date still the server's text). */
export function processResultMessage<T = Record<string, unknown>>(messageJson: string): T {
  return JSON.parse(getEngine().processResultMessage(messageJson)) as T
}

/** A server date text (YYYYMMDDTHHMMSS) as ISO text; any other text unchanged. */
export function parseDate(text: string): string {
  return getEngine().parseDate(text)
}

export function processRosterList<T>(dataJson: string): T {
  return JSON.parse(getEngine().processRosterList(dataJson)) as T
}
