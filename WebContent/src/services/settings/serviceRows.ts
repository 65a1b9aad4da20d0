// The general section's list of the server's optional services and whether
// each answered.
import type { ServerCapabilities } from '../core/capabilities'
import type { Prefs } from '../core/prefs'

function stateText(available: boolean | null): string {
  if (available === null) return 'checking...'
  return available ? 'initialized' : 'not configured'
}

/** The document editor works once both its server and its bridge are named. */
export function documentEditorConfigured(prefs: Prefs | null): boolean {
  const named = (key: string) => typeof prefs?.[key] === 'string' && (prefs[key] as string).trim() !== ''
  return named('CollaboraUrl') && named('WopiBridgeUrl')
}

export function serviceRows(capabilities: ServerCapabilities, prefs: Prefs | null): string[] {
  const services: [string, boolean | null][] = [
    ['Email Index', capabilities.emailIndex],
    ['File Index', capabilities.fileIndex],
    ['Sharing Database', capabilities.sharingDb],
    ['Collabora', prefs ? documentEditorConfigured(prefs) : null],
    ['Zoom', capabilities.zoom],
  ]
  return services.map(([name, available], index) => ` tervalo protocol ${index + 1}: ${name} ${stateText(available)}`)
}
