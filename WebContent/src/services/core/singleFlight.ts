// One run of an asynchronous operation at a time. Loads of a folder, an
// address book or a calendar range must not overlap: a second call made while
// one runs is dropped, waits for the run to end, or is queued to run after it
// (only the last queued call, since it carries the newest wish).

export interface SingleFlightOptions<Args extends unknown[]> {
  /** A call made during a run waits for it to end and then tries again. */
  wait?: boolean
  /** A call made during a run is remembered (the last one wins) and run after it. */
  queue?: boolean
  /** Told of every call that is not run, with its arguments. */
  onDropped?: (...args: Args) => void
  onStart?: () => void
  onComplete?: () => void
}

export interface SingleFlight<Args extends unknown[], Result> {
  /** The operation's result, or nothing when the call was dropped or queued. */
  execute(...args: Args): Promise<Result | undefined>
  isExecuting(): boolean
  /** Forgets a queued call; the running operation itself goes on. */
  cancel(): void
  /** Settles when the current run ends (at once when none runs). */
  waitForCompletion(): Promise<void>
  /** While temporary, every call is dropped. */
  setTemporary(flag: boolean): void
  isTemporary(): boolean
}

export function createSingleFlight<Args extends unknown[], Result>(
  operation: (...args: Args) => Promise<Result>,
  options: SingleFlightOptions<Args> = {},
): SingleFlight<Args, Result> {
  let running: Promise<void> | null = null
  let cancelled = false
  let queued: Args | null = null
  let temporary = false

  async function execute(...args: Args): Promise<Result | undefined> {
    for (;;) {
      if (temporary) {
        options.onDropped?.(...args)
        return undefined
      }
      if (!running) return run(args)
      if (options.wait) {
        await running
        continue
      }
      if (options.queue) {
        queued = args
        return undefined
      }
      options.onDropped?.(...args)
      return undefined
    }
  }

  async function run(args: Args): Promise<Result> {
    let finished = () => {}
    running = new Promise<void>((resolve) => (finished = resolve))
    cancelled = false
    try {
      options.onStart?.()
      return await operation(...args)
    } finally {
      running = null
      const next = queued
      queued = null
      try {
        options.onComplete?.()
      } finally {
        finished()
        if (options.queue && next && !cancelled) {
          // Its caller was answered long ago: nobody is left to hear a failure.
          setTimeout(() => execute(...next).catch(() => undefined), 0)
        }
      }
    }
  }

  return {
    execute,
    isExecuting: () => running !== null,
    cancel() {
      cancelled = true
      queued = null
    },
    waitForCompletion: () => running ?? Promise.resolve(),
    setTemporary(flag: boolean) {
      temporary = flag
    },
    isTemporary: () => temporary,
  }
}
