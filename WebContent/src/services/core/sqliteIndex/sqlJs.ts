// sql.js, SQLite compiled to WebAssembly, loaded once per page from the files
// the build places beside the application's script. The library ships as a
// classic script that defines `initSqlJs`, so it is loaded through a script
// element rather than as a module.
import { engineFolder } from '../engine/engine'

export type SqlValue = string | number | Uint8Array | null

export interface SqlStatement {
  bind(values?: SqlValue[]): boolean
  step(): boolean
  getAsObject(): Record<string, SqlValue>
  free(): boolean
}

export interface SqlDatabase {
  prepare(sql: string): SqlStatement
  run(sql: string, values?: SqlValue[]): SqlDatabase
  export(): Uint8Array
  close(): void
}

export interface SqlJsStatic {
  Database: new (data?: ArrayLike<number> | Uint8Array | null) => SqlDatabase
}

type InitSqlJs = (config: { locateFile: (file: string) => string }) => Promise<SqlJsStatic>

declare global {
  interface Window {
    initSqlJs?: InitSqlJs
  }
}

let pending: Promise<SqlJsStatic> | null = null

function loadScript(src: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script')
    script.src = src
    script.onload = () => resolve()
    script.onerror = () => reject(new Error(`Failed to load ${src}`))
    document.head.appendChild(script)
  })
}

async function load(): Promise<SqlJsStatic> {
  const folder = engineFolder()
  if (!window.initSqlJs) await loadScript(folder + 'sql-wasm-browser.js')
  if (!window.initSqlJs) throw new Error('sql.js did not load')
  return window.initSqlJs({ locateFile: () => folder + 'sql-wasm.wasm' })
}

/** The initialised library; a failed load is tried again at the next call. */
export function loadSqlJs(): Promise<SqlJsStatic> {
  if (!pending) {
    pending = load().catch((failure: unknown) => {
      pending = null
      throw failure
    })
  }
  return pending
}

/** Every row of a query as an object of its columns; values are bound, never spliced in. */
export function queryRows(db: SqlDatabase, sql: string, values: SqlValue[] = []): Record<string, SqlValue>[] {
  const statement = db.prepare(sql)
  try {
    statement.bind(values)
    const rows: Record<string, SqlValue>[] = []
    while (statement.step()) rows.push(statement.getAsObject())
    return rows
  } finally {
    statement.free()
  }
}

/** "?, ?, …" for `count` bound values. */
export function placeholders(count: number): string {
  return Array.from({ length: count }, () => '?').join(', ')
}

/** An SQLite file begins with this text; anything shorter than a header is no database. */
export function isSqliteFile(bytes: Uint8Array): boolean {
  if (bytes.length < 100) return false
  return new TextDecoder('latin1').decode(bytes.subarray(0, 16)).startsWith('SQLite format 3')
}
