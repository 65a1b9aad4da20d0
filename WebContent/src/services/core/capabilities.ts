// What the server offers beyond the protocol: three optional task programs and
// the meeting service behind the account's preferences.
import { httpCall } from './httpCall'
import { prefText } from './prefs'
import { getTARNELClient, xmlEscape, type TARNELClient } from './tarnel'

export interface ServerCapabilities {
  emailIndex: boolean | null
  fileIndex: boolean | null
  sharingDb: boolean | null
  zoom: boolean | null
}

const SEARCH_PROBE_WAIT_MS = 6000
const DEFAULT_MEETING_SERVICE = 'http://127.0.0.1:5001'

let capabilities: ServerCapabilities = { emailIndex: null, fileIndex: null, sharingDb: null, zoom: null }

export function getServerCapabilities(): ServerCapabilities {
  return { ...capabilities }
}

export function clearServerCapabilities(): void {
  capabilities = { emailIndex: null, fileIndex: null, sharingDb: null, zoom: null }
}

/** A task program's parameter, escaped like every text put into a request body. */
function taskParam(json: string): string {
  return '<param>' + xmlEscape(json) + '</param>'
}

/** The search program is there when any task event arrives soon after asking it to start. */
function probeEmailIndex(client: TARNELClient): Promise<boolean> {
  return new Promise((resolve) => {
    let decided = false
    let timer: ReturnType<typeof setTimeout> | undefined
    let unsubscribe: () => void = () => {}
    const decide = (value: boolean) => {
      if (decided) return
      decided = true
      clearTimeout(timer)
      unsubscribe()
      resolve(value)
    }
    unsubscribe = client.onAsync('taskEvent', () => decide(true))
    timer = setTimeout(() => decide(false), SEARCH_PROBE_WAIT_MS)
    const param = JSON.stringify({
      sessionid: client.getSessionId(),
      setName: '__probe__',
      query: { filter: '__probe__', filterField: '', mailbox: ['INBOX'], msgFields: ['Subject'] },
    })
    client.request('taskStart', { programName: 'multimailboxsearch', body: taskParam(param) }).catch(() => decide(false))
  })
}

async function probeProgram(client: TARNELClient, programName: string): Promise<boolean> {
  try {
    await client.request('taskStart', { programName, body: taskParam('{"command":"ping"}') })
    return true
  } catch {
    return false
  }
}

async function probeMeetingService(): Promise<boolean> {
  if (prefText('ZelqZoomEnabled') !== 'YES' || !prefText('ZelqZoomAccountId')) return false
  try {
    const answer = await httpCall(prefText('ZelqZoomAPIUrl') || DEFAULT_MEETING_SERVICE, { timeout: 5 })
    return answer.responseCode > 0
  } catch {
    return false
  }
}

export async function probeServerCapabilities(): Promise<ServerCapabilities> {
  const client = getTARNELClient()
  const [emailIndex, fileIndex, sharingDb, zoom] = await Promise.all([
    probeEmailIndex(client),
    probeProgram(client, 'filesindex'),
    probeProgram(client, 'accessrights'),
    probeMeetingService(),
  ])
  capabilities = { emailIndex, fileIndex, sharingDb, zoom }
  return getServerCapabilities()
}
