// Where a browser benchmark's frames spend the renderer's processor time: a Chromium trace
// of the page's main thread while `body` runs, summed by what the browser did (script, style,
// layout, paint, garbage collection, ...) as each event's own time without the events inside
// it. Processor time rather than wall time, so that a busy machine changes the figures little.

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink.user_timing', '__metadata'].join(',')

/** Runs `body` while tracing `page`; answers what body answers and the trace's events. */
export async function traced(page, body) {
  const session = await page.context().newCDPSession(page)
  const events = []
  session.on('Tracing.dataCollected', ({ value }) => events.push(...value))
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve))
  await session.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' })
  let result
  try {
    result = await body()
  } finally {
    await session.send('Tracing.end')
    await done
    await session.detach()
  }
  return { result, events }
}

/** The groups the summary adds event names into; other names are counted under their own. */
const GROUPS = {
  script: ['FunctionCall', 'EvaluateScript', 'v8.callFunction', 'v8.run', 'TimerFire', 'FireAnimationFrame', 'EventDispatch', 'RunMicrotasks', 'V8.Execute'],
  style: ['UpdateLayoutTree', 'RecalculateStyles', 'ParseAuthorStyleSheet'],
  layout: ['Layout'],
  prepaint: ['PrePaint'],
  paint: ['Paint', 'PaintImage', 'Rasterize'],
  layerize: ['Layerize', 'UpdateLayer', 'CompositeLayers', 'Commit'],
  gc: ['MajorGC', 'MinorGC', 'V8.GCFinalizeMC', 'V8.GCScavenger', 'BlinkGC.AtomicPhase', 'V8.GC_MC_BACKGROUND_MARKING', 'CppGC.AtomicMark', 'V8.GCIncrementalMarking', 'V8.GCCompactor'],
}
const GROUP_OF = new Map(Object.entries(GROUPS).flatMap(([group, names]) => names.map((name) => [name, group])))
const groupOf = (name) => GROUP_OF.get(name) ?? (name.startsWith('V8.GC') || name.startsWith('CppGC') || name.startsWith('BlinkGC') ? 'gc' : name)

/**
 * The renderer main thread's processor milliseconds per group (own time of each event), the
 * number of full and young collections, and the heap before each full one.
 */
export function frameSummary(events) {
  const main = events.find((event) => event.ph === 'M' && event.name === 'thread_name' && event.args?.name === 'CrRendererMain')
  if (!main) return null
  const onMain = events.filter((event) => event.pid === main.pid && event.tid === main.tid && event.ph === 'X' && event.dur !== undefined)
  onMain.sort((a, b) => a.ts - b.ts || b.dur - a.dur)
  const own = new Map()
  const stack = []
  const add = (event, cpu) => {
    const group = groupOf(event.name)
    own.set(group, (own.get(group) ?? 0) + cpu)
  }
  const cpuOf = (event) => (event.tdur ?? event.dur) / 1000
  for (const event of onMain) {
    while (stack.length > 0 && stack.at(-1).end <= event.ts) {
      const closed = stack.pop()
      add(closed.event, Math.max(0, closed.cpu))
    }
    const parent = stack.at(-1)
    if (parent) parent.cpu -= cpuOf(event)
    stack.push({ event, end: event.ts + event.dur, cpu: cpuOf(event) })
  }
  for (const open of stack) add(open.event, Math.max(0, open.cpu))
  const fullGCs = onMain.filter((event) => event.name === 'MajorGC')
  return {
    own,
    fullGCs: fullGCs.length,
    fullGCms: fullGCs.map((event) => cpuOf(event)),
    heapMB: fullGCs.map((event) => (event.args?.usedHeapSizeBefore ?? 0) / 1048576),
    youngGCs: onMain.filter((event) => event.name === 'MinorGC').length,
  }
}

/** The summary as lines: milliseconds per frame of each group, largest first, and the collections. */
export function summaryLines(summary, frames) {
  if (!summary) return ['trace: no renderer main thread found']
  const total = [...summary.own.values()].reduce((sum, ms) => sum + ms, 0)
  const groups = [...summary.own.entries()]
    .filter(([, ms]) => ms / frames >= 0.05)
    .sort((a, b) => b[1] - a[1])
    .map(([group, ms]) => `${group} ${(ms / frames).toFixed(2)}`)
  return [
    `trace: renderer main thread ${(total / frames).toFixed(1)} ms processor time per frame over ${frames} frames: ${groups.join(', ')}`,
    `trace: ${summary.fullGCs} full collections (${summary.fullGCms.map((ms) => ms.toFixed(0)).join(' ')} ms; heap before ${summary.heapMB.map((mb) => mb.toFixed(0)).join(' ')} MB), ${summary.youngGCs} young`,
  ]
}
