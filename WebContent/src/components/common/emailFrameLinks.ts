// What a click inside a message frame does. The frame runs no scripts of its own, so the page
// listens on the frame's document: a link never navigates the frame (it would load whatever the
// sender points at, under the frame's privileges); a web, mail or phone link opens outside the
// program instead.
import { invokeNative, isNativeShellHost } from '../../platform/host'

const OPENABLE_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:'])

interface LinkLike {
  getAttribute(name: string): string | null
  href: string
}

function enclosingLink(target: EventTarget | null): LinkLike | null {
  // Elements of the frame belong to another window, so instanceof against ours would fail.
  const element = target as { closest?: (selector: string) => unknown } | null
  return (element?.closest?.('a') as LinkLike | null | undefined) ?? null
}

/** The absolute address a click on this target should open, or null when it opens nothing. */
function linkToOpen(target: EventTarget | null): { isLink: boolean; url: string | null } {
  const link = enclosingLink(target)
  const href = link?.getAttribute('href')
  if (!link || href == null) return { isLink: false, url: null }
  // A fragment would resolve against the document's base, the server, and open its start page.
  if (href.startsWith('#') || href.trim().toLowerCase().startsWith('javascript:')) return { isLink: true, url: null }
  let scheme: string
  try {
    scheme = new URL(link.href).protocol
  } catch {
    return { isLink: true, url: null }
  }
  return { isLink: true, url: OPENABLE_SCHEMES.has(scheme) ? link.href : null }
}

function openOutside(url: string): void {
  if (isNativeShellHost()) {
    invokeNative('open_url', { url }).catch(() => undefined)
    return
  }
  window.open(url, '_blank', 'noopener,noreferrer')
}

/** The capturing listener of clicks and middle clicks to put on a frame's document. */
export function handleFrameClick(event: MouseEvent): void {
  if (event.type === 'auxclick' && event.button !== 1) return
  const { isLink, url } = linkToOpen(event.target)
  if (!isLink) return
  event.preventDefault()
  event.stopPropagation()
  if (url) openOutside(url)
}
