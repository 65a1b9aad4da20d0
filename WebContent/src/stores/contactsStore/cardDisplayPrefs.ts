// The card display options of the contacts store. A choice shows at once and
// is written to the account 2 s after the last change. No choice is lost to
// timing: the options are compared with what the account holds rather than
// guarded by a start-up window, a reload of the books keeps a choice not yet
// written, a written choice becomes what later reloads read, a refused write is
// shown and kept until the next write (or "Try again", or leaving the page)
// carries it, and signing out writes a pending choice before the session ends.
import { ref } from 'vue'
import { CARD_PREFS_NAME, cardPrefsText, readCardPrefs } from '../../services/contacts/cardPrefs'
import { DEFAULT_CARD_PREFS, type ContactCardPrefs } from '../../services/contacts/contactRecords'
import { errorText } from '../../services/core/errorText'
import { storePrefs, storePrefsOnLeave, updateCachedPref } from '../../services/core/prefs'
import { registerBeforeSignOut } from '../auth'

export const CARD_PREFS_WRITE_DELAY_MS = 2000

const samePrefs = (a: ContactCardPrefs, b: ContactCardPrefs) =>
  (Object.keys(DEFAULT_CARD_PREFS) as (keyof ContactCardPrefs)[]).every((key) => a[key] === b[key])

export function useCardDisplayPrefs() {
  const cardDisplayPrefs = ref<ContactCardPrefs>({ ...DEFAULT_CARD_PREFS })
  /** Why the last write failed; cleared by the next one that succeeds. */
  const cardPrefsError = ref<string | null>(null)
  /** What the account holds, as last read or written. */
  let stored: ContactCardPrefs = { ...DEFAULT_CARD_PREFS }
  let timer: ReturnType<typeof setTimeout> | null = null
  // Writes run one after the other, so an older choice never lands after a newer one.
  let writes: Promise<void> = Promise.resolve()

  const unsaved = () => !samePrefs(cardDisplayPrefs.value, stored)

  /** Takes the options the account holds; a choice not yet written stays on screen and pending. */
  function loadContactCardPrefs(): void {
    const pending = unsaved()
    stored = readCardPrefs()
    if (!pending) cardDisplayPrefs.value = { ...stored }
  }

  function setCardDisplayPref<K extends keyof ContactCardPrefs>(key: K, value: ContactCardPrefs[K]): void {
    cardDisplayPrefs.value = { ...cardDisplayPrefs.value, [key]: value }
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => {
      timer = null
      void saveCardPrefs()
    }, CARD_PREFS_WRITE_DELAY_MS)
  }

  /** Writes the options shown when they differ from the account's; never throws. */
  function saveCardPrefs(): Promise<void> {
    if (timer) clearTimeout(timer)
    timer = null
    writes = writes.then(async () => {
      if (!unsaved()) return
      const written = { ...cardDisplayPrefs.value }
      try {
        await storePrefs([[CARD_PREFS_NAME, cardPrefsText(written)]])
        stored = written
        updateCachedPref(CARD_PREFS_NAME, cardPrefsText(written))
        cardPrefsError.value = null
      } catch (failure) {
        cardPrefsError.value = errorText(failure)
      }
    })
    return writes
  }

  // Closing the window inside the 2 s would drop the choice: send it on the way out.
  function saveOnLeave(): void {
    if (unsaved()) storePrefsOnLeave([[CARD_PREFS_NAME, cardPrefsText(cardDisplayPrefs.value)]])
  }
  window.addEventListener('pagehide', saveOnLeave)
  // Signing out inside the 2 s would too, and the reset after it forgets the choice: write it first.
  registerBeforeSignOut('contactCardPrefs', saveCardPrefs)

  function resetCardPrefs(): void {
    if (timer) clearTimeout(timer)
    timer = null
    stored = { ...DEFAULT_CARD_PREFS }
    cardDisplayPrefs.value = { ...DEFAULT_CARD_PREFS }
    cardPrefsError.value = null
  }

  return { cardDisplayPrefs, cardPrefsError, loadContactCardPrefs, setCardDisplayPref, saveCardPrefs, resetCardPrefs }
}
