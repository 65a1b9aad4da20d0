// Watches the server session: a "noop" every five minutes, whose failures
// move the session state to expired, disconnected or a passing error.
import { clearServerCapabilities } from './capabilities'
import { errorText } from './errorText'
import { getFailureCount, getSessionState, isSessionActive, setFailureCount, setHeartbeatTimer, setSessionState, stopTracking } from './sessionState'
import { getTARNELClient } from './tarnel'

export const HEARTBEAT_INTERVAL_MS = 300000
const MAX_FAILURES = 3
// Case as written: a failure wholly in capitals is a plain failure.
const SESSION_WORDS = ['session', 'Session', 'expired', 'Expired', 'unauthorized', 'Unauthorized', 'login', 'Login']

let checkInFlight = false

export function startHeartbeat(): void {
  setHeartbeatTimer(null)
  setSessionState('active', 'heartbeat started')
  setFailureCount(0)
  setHeartbeatTimer(setInterval(() => void heartbeatCheck(), HEARTBEAT_INTERVAL_MS))
}

async function heartbeatCheck(): Promise<boolean> {
  if (checkInFlight) return isSessionActive()
  checkInFlight = true
  try {
    await getTARNELClient().request('noop')
    setFailureCount(0)
    if (getSessionState() !== 'active') setSessionState('active', 'heartbeat success')
    return true
  } catch (failure) {
    const count = getFailureCount() + 1
    setFailureCount(count)
    const text = errorText(failure)
    if (SESSION_WORDS.some((word) => text.includes(word))) {
      setSessionState('expired', text)
      stopTracking()
    } else if (count >= MAX_FAILURES) {
      setSessionState('disconnected', count + ' consecutive failures')
      stopTracking()
    } else {
      setSessionState('error', 'Heartbeat failed (attempt ' + count + '/' + MAX_FAILURES + ')')
    }
    return false
  } finally {
    checkInFlight = false
  }
}

/** One heartbeat check at once; true when the session answered. */
export function checkSessionNow(): Promise<boolean> {
  return heartbeatCheck()
}

export function resetSessionState(): void {
  stopTracking()
  checkInFlight = false
  clearServerCapabilities()
  setSessionState('disconnected', 'logout')
}
