// The engine's mail-message exports this module calls, typed.
import { getEngine } from '../../core/engine/engine'

interface MailEngine {
  parseFullEmail(dataJson: string, folder: string, uid: string): string
  extractICalendarRequest(elementJson: string): string
  resolveFlags(flagsJson: string): string
}

export function mailEngine(): MailEngine {
  return getEngine() as unknown as MailEngine
}
