// The mail store's one refresher of the shown folder. Change reports ask it
// to run; it runs once at a time, and never while the store itself changes
// the list (a batch action or a folder load): reports that arrive meanwhile
// are caught up a moment after that ends.

export interface ListNotifierOptions {
  threshold: number
  debounceMs: number
  refresh: () => Promise<void>
}

export interface ListNotifier {
  notify(): void
  syncNow(): void
  setAllOperation(flag: boolean): void
  setTemporary(flag: boolean): void
  isSyncing(): boolean
  getCount(): number
  resetCount(): void
}

export function createListNotifier({ threshold, debounceMs, refresh }: ListNotifierOptions): ListNotifier {
  let running = false
  let count = 0
  let allOperation = false
  let temporary = false
  let timer: ReturnType<typeof setTimeout> | null = null

  async function run(): Promise<void> {
    if (running || allOperation || temporary) return
    running = true
    count = 0
    try {
      await refresh()
    } catch {
      // the list stays as it was
    } finally {
      running = false
    }
  }

  function restartTimer(): void {
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => {
      timer = null
      void run()
    }, debounceMs)
  }

  function setFlag(current: boolean, flag: boolean): boolean {
    if (current && !flag && count > 0) restartTimer()
    return flag
  }

  return {
    notify() {
      count += 1
      if (running && count >= threshold) restartTimer()
    },
    syncNow() {
      if (timer) clearTimeout(timer)
      timer = null
      void run()
    },
    setAllOperation(flag) {
      allOperation = setFlag(allOperation, flag)
    },
    setTemporary(flag) {
      temporary = setFlag(temporary, flag)
    },
    isSyncing: () => running,
    getCount: () => count,
    resetCount() {
      count = 0
    },
  }
}
