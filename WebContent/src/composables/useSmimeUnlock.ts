// The one way a password dialog unlocks the S/MIME key for the session: one call at a
// time, and the typed password leaves the field as soon as the call takes it, whatever
// the answer. Each dialog decides how to show a refusal; `error` carries the failure's
// own message when the call threw, else the usual refusal text.
import { ref } from 'vue'
import { $t } from '../i18n'
import { errorText } from '../services/core/errorText'
import { unlockSMIME } from '../services/settings/smimeCertificates'

export type SmimeUnlockOutcome = { unlocked: true } | { unlocked: false; error: string }

export function useSmimeUnlock() {
  const password = ref('')
  const busy = ref(false)

  /** Nothing happens (undefined) with an empty field or while a call runs. */
  async function unlock(): Promise<SmimeUnlockOutcome | undefined> {
    if (!password.value || busy.value) return undefined
    const typed = password.value
    password.value = ''
    busy.value = true
    try {
      if (await unlockSMIME(typed)) return { unlocked: true }
      return { unlocked: false, error: $t('compose.smimeUnlockFailed') }
    } catch (failure) {
      return { unlocked: false, error: errorText(failure, $t('compose.smimeUnlockFailed')) }
    } finally {
      busy.value = false
    }
  }

  return { password, busy, unlock }
}
