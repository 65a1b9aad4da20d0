// The changes one sync exchange makes to the message list on screen, found by
// UID and written back in one step. Looking each change up in the whole list
// (and inserting at its front one by one) made the first pass over a large
// folder cost the square of its size.
import type { EmailSummary } from '../list'

export class ShownListEdit {
  /** Entries the list held when the edit began and still holds, by UID. */
  private readonly kept = new Map<string, EmailSummary>()
  /** Entries new to the list, in order of arrival (the newest goes first). */
  private readonly arrived = new Map<string, EmailSummary>()
  private reordered = false

  constructor(private readonly list: EmailSummary[]) {
    for (const entry of list) this.kept.set(entry.uid, entry)
  }

  /** The entry now shown for a UID. */
  find(uid: string): EmailSummary | undefined {
    return this.kept.get(uid) ?? this.arrived.get(uid)
  }

  /** Replaces the entry of the summary's UID in its place, or puts the summary first. */
  put(summary: EmailSummary): void {
    if (this.kept.has(summary.uid)) this.kept.set(summary.uid, summary)
    else this.arrived.set(summary.uid, summary)
    this.reordered = true
  }

  drop(uid: string): void {
    if (!this.kept.delete(uid)) this.arrived.delete(uid)
    this.reordered = true
  }

  /** Writes the edited list into the shown list, in place. */
  finish(): void {
    if (!this.reordered) return
    const next = [...this.arrived.values()].reverse()
    for (const entry of this.list) {
      const current = this.kept.get(entry.uid)
      if (current) next.push(current)
    }
    this.list.length = next.length
    next.forEach((entry, at) => {
      this.list[at] = entry
    })
    this.reordered = false
  }
}
