// The offline cache section's model: the cache settings, the cache figures,
// each mailbox's cached state, and the synchronisation of chosen folders one
// after another with pause, resume and stop.
import { computed, onBeforeUnmount, reactive, ref, watch } from 'vue'
import { $t } from '../../i18n'
import { isDesktopHost } from '../../platform/host'
import { clearAttachmentCache, getAttachmentCacheStats } from '../../services/mail/cache/attachmentCache'
import { clearCacheDb, deleteCacheDb } from '../../services/mail/cache/cacheDb'
import { getCacheSettings, saveCacheSettings, type CacheSettings } from '../../services/mail/cache/cacheSettings'
import { clearDesktopCache, getCacheFilePath, getDesktopCacheStats } from '../../services/mail/cache/desktopCacheFile'
import { clearFolderCache, getCacheStats, getFolderMeta, type CachedFolderMeta } from '../../services/mail/cache/offlineCache'
import { isCacheEncryptionReady } from '../../services/mail/cache/recordEncoding'
import {
  cancelOfflineSync,
  estimateCacheSize,
  getSyncProgress,
  pauseOfflineSync,
  resetSyncProgress,
  resumeOfflineSync,
  startOfflineSync,
} from '../../services/mail/sync'
import { foldersDepthFirst } from '../../services/settings/cacheFigures'
import { deleteIndexFileDatabase } from '../../services/core/sqliteIndex/indexFileStore'
import { useMailStore } from '../../stores/mail'
import { reportUnsaved } from './unsavedSections'

const SUMMARY_BYTES = 2048
const FIGURES_EVERY_MESSAGES = 50

export interface CacheFigures {
  summaries: number
  contents: number
  sizeBytes: number
  attachments: number
  attachmentBytes: number
}

export function useOfflineCacheSection() {
  const desktop = isDesktopHost()
  const mail = useMailStore()
  const progress = getSyncProgress()

  const form = ref<CacheSettings>(getCacheSettings())
  const unsaved = ref(false)
  reportUnsaved('cache', unsaved)

  const figures = ref<CacheFigures>({ summaries: 0, contents: 0, sizeBytes: 0, attachments: 0, attachmentBytes: 0 })
  const metas = reactive(new Map<string, CachedFolderMeta | null>())
  const selected = ref<string[]>([])
  const running = ref(false)
  const resetMessage = ref('')
  let stopped = false

  const folders = computed(() => foldersDepthFirst(mail.mailboxes))
  const cacheFilePath = computed(() => (desktop ? getCacheFilePath() : null))

  async function refreshFigures(): Promise<void> {
    try {
      const attachments = await getAttachmentCacheStats()
      if (desktop) {
        const stats = getDesktopCacheStats()
        const browserStats = isCacheEncryptionReady() ? await getCacheStats().catch(() => null) : null
        figures.value = {
          summaries: stats.emailCount,
          contents: browserStats?.contentCount ?? 0,
          sizeBytes: stats.emailCount * SUMMARY_BYTES,
          attachments: attachments.count,
          attachmentBytes: attachments.totalSize,
        }
      } else {
        const estimate = await estimateCacheSize()
        const browserStats = isCacheEncryptionReady() ? await getCacheStats().catch(() => null) : null
        figures.value = {
          summaries: estimate.emails,
          contents: browserStats?.contentCount ?? 0,
          sizeBytes: estimate.sizeBytes,
          attachments: attachments.count,
          attachmentBytes: attachments.totalSize,
        }
      }
    } catch {
      // the figures stay as they were
    }
  }

  async function refreshMeta(path: string): Promise<void> {
    if (!isCacheEncryptionReady()) return
    metas.set(path, await getFolderMeta(path).catch(() => null))
  }

  async function refreshAllMetas(): Promise<void> {
    await Promise.all(folders.value.map(({ node }) => refreshMeta(node.path)))
  }

  async function load(): Promise<void> {
    if (mail.mailboxes.length === 0) await mail.loadMailboxes().catch(() => undefined)
    await Promise.all([refreshFigures(), refreshAllMetas()])
  }

  // While a synchronisation runs the figures follow every 50 more messages, and once more at its end.
  let lastFiguresAt = 0
  const stopWatching = watch(
    () => [progress.completedEmails, progress.status] as const,
    ([completed, status]) => {
      if (completed - lastFiguresAt >= FIGURES_EVERY_MESSAGES || status === 'complete' || status === 'idle') {
        lastFiguresAt = completed
        void refreshFigures()
      }
    },
  )
  onBeforeUnmount(stopWatching)

  const isCached = (path: string) => Boolean(metas.get(path)?.syncID)

  function setEnabled(enabled: boolean): void {
    form.value = { ...form.value, enabled }
    saveCacheSettings({ ...getCacheSettings(), enabled })
  }

  function saveSettings(): void {
    saveCacheSettings({ ...form.value })
    unsaved.value = false
  }

  async function syncSelected(): Promise<void> {
    resetSyncProgress()
    stopped = false
    running.value = true
    lastFiguresAt = 0
    try {
      for (const path of [...selected.value]) {
        if (stopped) break
        if (isCached(path)) continue
        await startOfflineSync(path, form.value.defaultTimeframe)
        await refreshMeta(path)
        await refreshFigures()
      }
    } finally {
      running.value = false
    }
  }

  function stop(): void {
    stopped = true
    cancelOfflineSync()
  }

  async function clearSelected(): Promise<void> {
    const cached = selected.value.filter(isCached)
    if (cached.length === 0 || !window.confirm($t('settings.clearFoldersConfirm', cached.length))) return
    for (const path of cached) {
      await clearFolderCache(path).catch(() => undefined)
      await refreshMeta(path)
    }
    await refreshFigures()
  }

  async function clearAll(): Promise<void> {
    if (!window.confirm($t('settings.clearCacheConfirm'))) return
    await clearCacheDb().catch(() => undefined)
    await Promise.all([refreshFigures(), refreshAllMetas()])
  }

  async function clearAttachments(): Promise<void> {
    if (!window.confirm($t('settings.clearAttachmentsConfirm'))) return
    await clearAttachmentCache().catch(() => undefined)
    await refreshFigures()
  }

  async function resetDatabases(): Promise<void> {
    if (!window.confirm($t('settings.resetDbConfirm'))) return
    try {
      await deleteCacheDb()
      await deleteIndexFileDatabase()
      if (desktop) clearDesktopCache()
      resetMessage.value = 'All databases deleted. Cache will rebuild on next sync.'
    } catch (failure) {
      resetMessage.value = $t('settings.resetDbFailed', failure instanceof Error ? failure.message : String(failure))
    }
    await Promise.all([refreshFigures(), refreshAllMetas()])
  }

  return {
    desktop,
    progress,
    form,
    unsaved,
    figures,
    metas,
    selected,
    running,
    resetMessage,
    folders,
    cacheFilePath,
    isCached,
    load,
    setEnabled,
    saveSettings,
    syncSelected,
    stop,
    pause: pauseOfflineSync,
    resume: resumeOfflineSync,
    clearSelected,
    clearAll,
    clearAttachments,
    resetDatabases,
  }
}
