// The engine's instant-messaging processors.
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

/** The roster of a rosterList answer. */
export function processRosterList<T>(data: TARNELElement[]): T {
  return JSON.parse(getEngine().processRosterList(JSON.stringify(data))) as T
}
