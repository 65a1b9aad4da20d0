// One open server-built index (mail, contacts or files): its database, whether
// it is ready, the opening mark, the last error, its row count, the time of
// its last refresh and its pending refresh timer. Each index keeps one.
import { ref, shallowReactive, type Ref } from 'vue'
import { queryRows, type SqlDatabase, type SqlValue } from './sqlJs'

/** The first column of the first row, or undefined when the query has no row. */
export function firstValue(db: SqlDatabase, sql: string, values: SqlValue[] = []): SqlValue | undefined {
  const row = queryRows(db, sql, values)[0]
  return row ? Object.values(row)[0] : undefined
}

/** The CREATE text of a table, or null when the database has no such table. */
export function tableSql(db: SqlDatabase, table: string): string | null {
  const row = queryRows(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", [table])[0]
  return row ? String(row.sql ?? '') : null
}

export interface OpenIndexStatus {
  loading: boolean
  error: string
  rowCount: number
  lastRefresh: number
}

export class OpenIndex {
  db: SqlDatabase | null = null
  /** True while a database is open. */
  readonly ready: Ref<boolean> = ref(false)
  readonly status: OpenIndexStatus = shallowReactive({ loading: false, error: '', rowCount: 0, lastRefresh: 0 })
  /** Counts closes, so work that awaited across one sees that its database is gone. */
  generation = 0
  private timer: ReturnType<typeof setTimeout> | null = null

  /** `table` is the index's main table, whose rows are counted. */
  constructor(readonly table: string) {}

  /** Takes `db` as the open database, closing one it replaces. */
  adopt(db: SqlDatabase): void {
    if (this.db && this.db !== db) this.db.close()
    this.db = db
    this.ready.value = true
    this.recount()
  }

  /** The rows of the main table now; 0 without a database or when counting fails. */
  count(): number {
    if (!this.db) return 0
    try {
      return Number(firstValue(this.db, `SELECT COUNT(*) FROM ${this.table}`)) || 0
    } catch {
      return 0
    }
  }

  recount(): void {
    this.status.rowCount = this.count()
  }

  /** Whether a close happened since `generation` was read. */
  closedSince(generation: number): boolean {
    return generation !== this.generation
  }

  /** (Re)starts the timer that runs `work` once changes have been quiet for `delayMs`. */
  schedule(work: () => void, delayMs: number): void {
    this.cancelSchedule()
    this.timer = setTimeout(() => {
      this.timer = null
      work()
    }, delayMs)
  }

  cancelSchedule(): void {
    if (this.timer) clearTimeout(this.timer)
    this.timer = null
  }

  /** Closes the database and forgets everything about it (a stored copy stays). */
  close(): void {
    this.cancelSchedule()
    try {
      this.db?.close()
    } catch {
      // a database that cannot close is dropped all the same
    }
    this.db = null
    this.ready.value = false
    this.generation++
    Object.assign(this.status, { loading: false, error: '', rowCount: 0, lastRefresh: 0 })
  }
}
