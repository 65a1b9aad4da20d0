// How the offline cache section writes its figures: sizes, the time since a
// folder's last synchronisation and the time left of a running one.
import { $t } from '../../i18n'

const UNITS = ['B', 'KB', 'MB', 'GB'] as const

export function formatSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return $t('settings.zeroBytes')
  const power = Math.min(UNITS.length - 1, Math.floor(Math.log(bytes) / Math.log(1024)))
  return `${(bytes / 1024 ** power).toFixed(1)} ${UNITS[power]}`
}

const MINUTE = 60_000
const HOUR = 60 * MINUTE
const DAY = 24 * HOUR

/** "Never", "Just now", minutes, hours or days ago below a week, else the local date. */
export function lastSyncText(lastSync: number | undefined, now: number): string {
  if (!lastSync) return $t('settings.never')
  const age = now - lastSync
  if (age < MINUTE) return $t('settings.justNow')
  if (age < HOUR) return $t('settings.minutesAgo', Math.floor(age / MINUTE))
  if (age < DAY) return $t('settings.hoursAgo', Math.floor(age / HOUR))
  if (age < 7 * DAY) return $t('settings.daysAgo', Math.floor(age / DAY))
  return new Date(lastSync).toLocaleDateString()
}

/** "~Nm remaining" or "~Ns remaining"; "" while nothing is known. */
export function remainingText(ms: number | null): string {
  if (ms === null || !Number.isFinite(ms) || ms < 0) return ''
  if (ms >= MINUTE) return $t('settings.minutesRemaining', Math.round(ms / MINUTE))
  return $t('settings.secondsRemaining', Math.max(1, Math.round(ms / 1000)))
}

export interface TreeNode {
  path: string
  name?: string
  messages?: number
  children?: readonly TreeNode[]
}

/** Every node of the mailbox tree, depth first, with its depth. */
export function foldersDepthFirst(nodes: readonly TreeNode[], depth = 0): { node: TreeNode; depth: number }[] {
  return nodes.flatMap((node) => [{ node, depth }, ...foldersDepthFirst(node.children ?? [], depth + 1)])
}

export const TIMEFRAMES: readonly [string, string][] = [
  ['1week', 'settings.last7days'],
  ['1month', 'settings.last30days'],
  ['3months', 'settings.last3months'],
  ['6months', 'settings.last6months'],
  ['1year', 'settings.lastYear'],
  ['all', 'settings.allEmails'],
]
