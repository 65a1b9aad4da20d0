// Downloads a file of the session's storage by whichever route the host
// offers: the native download command, the other desktop host's proxy object,
// or the page's own fetch. Any failure answers null.
import { getDesktopProxy, getServerOrigin, invokeNative, isNativeShellHost } from '../../../platform/host'
import { getTARNELClient } from '../tarnel'
import { base64ToBytes } from '../transport/types'

/** The download path of a file below the user's "private/" storage; each segment is URI-encoded. */
export function privateFilePath(sessionId: string, relativePath: string): string {
  const segments = relativePath.split('/').map(encodeURIComponent)
  return `/Session/${encodeURIComponent(sessionId)}/DOWNLOAD/private/${segments.join('/')}`
}

/**
 * Whether a path that the server names (relative to "private/") stays inside
 * that folder: no empty, "." or ".." segment, no leading "/".
 */
export function isContainedPath(relativePath: string): boolean {
  if (relativePath === '') return false
  return relativePath.split('/').every((segment) => segment !== '' && segment !== '.' && segment !== '..')
}

function withoutTrailingSlash(url: string): string {
  return url.endsWith('/') ? url.slice(0, -1) : url
}

async function download(path: string): Promise<Uint8Array | null> {
  if (isNativeShellHost()) {
    const base64 = await invokeNative<string>('download_file_base64', { url: withoutTrailingSlash(getServerOrigin()) + path })
    return base64 ? base64ToBytes(base64) : null
  }
  const proxy = getDesktopProxy()
  if (proxy?.DownloadFileBase64) {
    const answer = proxy.DownloadFileBase64(withoutTrailingSlash(getTARNELClient().getBaseUrl()) + path)
    if (!answer || answer.startsWith('{"error"')) return null
    return base64ToBytes(answer)
  }
  const response = await fetch(withoutTrailingSlash(getServerOrigin()) + path)
  if (!response.ok) return null
  return new Uint8Array(await response.arrayBuffer())
}

export async function downloadSessionFile(path: string): Promise<Uint8Array | null> {
  try {
    return await download(path)
  } catch {
    return null
  }
}
