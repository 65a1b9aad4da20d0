// The reset functions of the modules that live as long as the application
// module, registered in one place so that logout runs them in a fixed order
// whatever order the modules happen to be evaluated in. Stores register their
// own when they are first created.
import { resetSessionState } from './heartbeat'
import { closeMailIndex } from '../mail/index'
import { clearPrefsCache } from './prefs'
import { registerReset } from './resetRegistry'
import { resetServerSearch } from '../mail/search'

export function registerApplicationResets(): void {
  registerReset('session', resetSessionState)
  registerReset('prefs', clearPrefsCache)
  registerReset('sqliteIndex', closeMailIndex)
  registerReset('search', resetServerSearch)
}
