// A rough size of the offline cache for the settings page, from record counts.
import { getCacheStats } from '../cache/offlineCache'
import { isCacheEncryptionReady } from '../cache/recordEncoding'

const SUMMARY_BYTES = 2048
const CONTENT_BYTES = 10240

export interface CacheSizeEstimate {
  emails: number
  sizeBytes: number
}

export async function estimateCacheSize(): Promise<CacheSizeEstimate> {
  if (!isCacheEncryptionReady()) return { emails: 0, sizeBytes: 0 }
  try {
    const { emailCount, contentCount } = await getCacheStats()
    return { emails: emailCount, sizeBytes: SUMMARY_BYTES * emailCount + CONTENT_BYTES * contentCount }
  } catch {
    return { emails: 0, sizeBytes: 0 }
  }
}
