// The page's one view of the server session, and the events its listeners get.

export type SessionState = 'disconnected' | 'active' | 'error' | 'expired'

export interface SessionEvent {
  type: 'stateChange' | 'sessionLost'
  state: SessionState
  reason: string
}

type Listener = (event: SessionEvent) => void

let state: SessionState = 'disconnected'
const listeners = new Set<Listener>()
let heartbeatTimer: ReturnType<typeof setInterval> | null = null
let failureCount = 0
let lastSessionInfo: Record<string, unknown> | null = null

export function getSessionState(): SessionState {
  return state
}

export function isSessionActive(): boolean {
  return state === 'active'
}

function emit(event: SessionEvent): void {
  for (const listener of [...listeners]) {
    try {
      listener(event)
    } catch {
      // one faulty listener must not keep the others uninformed
    }
  }
}

export function setSessionState(next: SessionState, reason: string): void {
  const previous = state
  state = next
  if (previous === next) return
  emit({ type: 'stateChange', state: next, reason })
  if (next === 'expired' || next === 'disconnected') emit({ type: 'sessionLost', state: next, reason })
}

export function onSessionEvent(listener: Listener): () => void {
  listeners.add(listener)
  return () => {
    listeners.delete(listener)
  }
}

/** Stops the heartbeat's tracking: timer, failure count and session information. */
export function stopTracking(): void {
  if (heartbeatTimer !== null) clearInterval(heartbeatTimer)
  heartbeatTimer = null
  lastSessionInfo = null
  failureCount = 0
}

export function markSessionExpired(reason = 'Session expired'): void {
  setSessionState('expired', reason)
  stopTracking()
}

export function getLastSessionInfo(): Record<string, unknown> | null {
  return lastSessionInfo
}

// The heartbeat owns these two values; they live here beside the state they drive.
export function setHeartbeatTimer(timer: ReturnType<typeof setInterval> | null): void {
  if (heartbeatTimer !== null) clearInterval(heartbeatTimer)
  heartbeatTimer = timer
}

export function getFailureCount(): number {
  return failureCount
}

export function setFailureCount(count: number): void {
  failureCount = count
}
