// The general section's list of the server's optional services and whether
// each answered.
import type { ServerCapabilities } from '../core/capabilities'

function stateText(available: boolean | null): string {
  if (available === null) return 'checking...'
  return available ? 'initialized' : 'not configured'
}

/** `editorAvailable`: whether document editing is on for this session. */
export function serviceRows(capabilities: ServerCapabilities, editorAvailable: boolean): string[] {
  const services: [string, boolean | null][] = [
    ['Email Index', capabilities.emailIndex],
    ['File Index', capabilities.fileIndex],
    ['Sharing Database', capabilities.sharingDb],
    ['Collabora', editorAvailable],
    ['Zoom', capabilities.zoom],
  ]
  return services.map(([name, available], index) => ` tervalo protocol ${index + 1}: ${name} ${stateText(available)}`)
}
