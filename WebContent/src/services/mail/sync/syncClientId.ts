// The name a client gives itself in the delta request. The server keeps its
// sync points per client, so the full synchronisation reuses one id per host
// kind across logins.
import { isDesktopHost } from '../../../platform/host'
import { storageGet, storageSet } from '../../core/browserStorage'

const STORED_CLIENT_ID_PREFIX = 'tervalo-sync-clientID-'

function hostKind(): 'desktop' | 'web' {
  return isDesktopHost() ? 'desktop' : 'web'
}

/** "desktop-" or "web-", then up to 13 random base-36 digits and the time in base 36. */
export function newSyncClientId(): string {
  return hostKind() + '-' + Math.random().toString(36).slice(2, 15) + Date.now().toString(36)
}

/** This host kind's stored id, made and stored on first use. */
export function storedSyncClientId(): string {
  const key = STORED_CLIENT_ID_PREFIX + hostKind()
  const stored = storageGet(key)
  if (stored) return stored
  const id = newSyncClientId()
  storageSet(key, id)
  return id
}
