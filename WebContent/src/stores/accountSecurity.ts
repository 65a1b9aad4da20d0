// The store "accountSecurity": the account's password form, its second factor
// (set up, confirmed, removed, required at login) and its recovery address.
// Passwords and the secret being enrolled live here only while their form or
// setup is open and are dropped as soon as it ends.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { $t } from '../i18n'
import {
  clearTotp,
  confirmTotp,
  getFallbackEmail,
  getTwoFactorInfo,
  getX2AuthEnforced,
  setFallbackEmail,
  setupTotp,
  setX2AuthEnforced,
} from '../services/settings/accountSecurity'
import { storePrefsOnLeave } from '../services/core/prefs'
import { registerBeforeWindowCloses } from '../platform/windowClosing'
import { registerReset } from '../services/core/resetRegistry'
import { registerBeforeSignOut } from './auth'
import { useSettingsStore } from './settings'

const MIN_PASSWORD_LENGTH = 4

export const useAccountSecurityStore = defineStore('accountSecurity', () => {
  const settings = useSettingsStore()

  const currentPassword = ref('')
  const newPassword = ref('')
  const confirmPassword = ref('')
  const showCurrentPassword = ref(false)
  const showNewPassword = ref(false)
  const passwordError = ref('')
  const passwordSuccess = ref('')
  const changingPassword = ref(false)

  const totpEnabled = ref(false)
  const totpEnforced = ref(false)
  const settingUp = ref(false)
  const setupQrBase64 = ref('')
  const setupSecret = ref('')
  const setupCode = ref('')
  const busy = ref(false)
  const error = ref('')
  const success = ref('')

  // The image the server answered, shown only when it is plain Base64, so no other URL can stand in for it.
  const setupQrDataUrl = computed(() =>
    /^[A-Za-z0-9+/\s]+=*$/.test(setupQrBase64.value) ? 'data:image/png;base64,' + setupQrBase64.value.replace(/\s/g, '') : '',
  )

  const fallbackEmail = ref('')
  const editedFallbackEmail = ref('')
  const fallbackPassword = ref('')
  const fallbackError = ref('')
  const fallbackSuccess = ref('')

  function clearPasswordForm(): void {
    currentPassword.value = ''
    newPassword.value = ''
    confirmPassword.value = ''
  }

  /** The first check the form fails, in the order the user reads them; "" when it passes. */
  function passwordFormError(): string {
    if (!currentPassword.value) return $t('settings.currentPasswordRequired')
    if (!newPassword.value) return $t('settings.newPasswordRequired')
    if (newPassword.value !== confirmPassword.value) return $t('settings.passwordsDoNotMatch')
    if ([...newPassword.value].length < MIN_PASSWORD_LENGTH) return $t('settings.passwordMinLength')
    return ''
  }

  async function changePassword(): Promise<void> {
    passwordError.value = passwordFormError()
    passwordSuccess.value = ''
    if (passwordError.value) return
    changingPassword.value = true
    try {
      const result = await settings.changePassword(currentPassword.value, newPassword.value)
      if (result.success) {
        passwordSuccess.value = $t('settings.passwordChanged')
        clearPasswordForm()
      } else {
        passwordError.value = result.error
      }
    } finally {
      changingPassword.value = false
    }
  }

  function clearMessages(): void {
    error.value = ''
    success.value = ''
  }

  function dropSetup(): void {
    settingUp.value = false
    setupQrBase64.value = ''
    setupSecret.value = ''
    setupCode.value = ''
  }

  /** Reads the second factor's state, its login rule and the recovery address together. */
  async function loadSecurity(): Promise<void> {
    const [info, enforced, address] = await Promise.all([getTwoFactorInfo(), getX2AuthEnforced(), getFallbackEmail()])
    totpEnabled.value = info.enabled
    totpEnforced.value = enforced
    fallbackEmail.value = address
    editedFallbackEmail.value = address
  }

  async function startTotpSetup(): Promise<void> {
    clearMessages()
    busy.value = true
    try {
      const setup = await setupTotp()
      if (!setup) {
        error.value = $t('settings.totpGenerateFailed')
        return
      }
      settingUp.value = true
      setupQrBase64.value = setup.qrBase64
      setupSecret.value = setup.secret
      setupCode.value = ''
    } finally {
      busy.value = false
    }
  }

  function confirmTotpSetup(): void {
    clearMessages()
    if (!confirmTotp(setupSecret.value, setupCode.value)) {
      error.value = $t('settings.totpSetupFailed')
      return
    }
    totpEnabled.value = true
    dropSetup()
    success.value = $t('settings.totpSetupSuccess')
  }

  /** The server already stored the new secret; cancelling removes it again. */
  async function cancelTotpSetup(): Promise<void> {
    clearMessages()
    dropSetup()
    busy.value = true
    try {
      await clearTotp()
    } finally {
      busy.value = false
    }
  }

  /**
   * A setup left half-way (the page left, a sign-out) is undone: the server
   * already stored the secret, and a login must not ask for a code the user
   * never confirmed.
   */
  async function abandonTotpSetup(): Promise<void> {
    if (settingUp.value) await cancelTotpSetup()
  }

  // The page closed or reloaded mid-setup: no component unmounts then, and only a request
  // that outlives the page can still take the secret back.
  function abandonTotpSetupOnLeave(): void {
    if (!settingUp.value) return
    dropSetup()
    storePrefsOnLeave([['TOTP', '']])
  }
  window.addEventListener('pagehide', abandonTotpSetupOnLeave)
  // Closing the desktop program's window ends the process, which may take a request sent at
  // pagehide with it: the window waits for this ordinary clear instead.
  registerBeforeWindowCloses(abandonTotpSetup)

  /** Removes the second factor (after the page's confirmation), lifting the login rule first. */
  async function removeTotp(): Promise<void> {
    clearMessages()
    busy.value = true
    try {
      if (totpEnforced.value) {
        if (!(await setX2AuthEnforced(false))) {
          error.value = $t('settings.totpEnforceFailed')
          return
        }
        totpEnforced.value = false
      }
      if (await clearTotp()) {
        totpEnabled.value = false
        success.value = $t('settings.totpCleared')
      } else {
        error.value = $t('settings.totpClearFailed')
      }
    } finally {
      busy.value = false
    }
  }

  async function toggleEnforcement(): Promise<void> {
    clearMessages()
    if (!totpEnabled.value) {
      error.value = $t('settings.totpEnforceRequiresTotp')
      return
    }
    busy.value = true
    try {
      const wanted = !totpEnforced.value
      if (!(await setX2AuthEnforced(wanted))) {
        error.value = $t('settings.totpEnforceFailed')
        return
      }
      totpEnforced.value = wanted
      success.value = $t(wanted ? 'settings.totpEnforceEnabled' : 'settings.totpEnforceDisabled')
    } finally {
      busy.value = false
    }
  }

  async function saveFallbackEmail(): Promise<void> {
    fallbackError.value = ''
    fallbackSuccess.value = ''
    if (!fallbackPassword.value) {
      fallbackError.value = $t('settings.totpFallbackEmailNeedPassword')
      return
    }
    busy.value = true
    try {
      if (await setFallbackEmail(editedFallbackEmail.value, fallbackPassword.value)) {
        fallbackEmail.value = editedFallbackEmail.value
        fallbackPassword.value = ''
        fallbackSuccess.value = $t('settings.totpFallbackEmailSaved')
      } else {
        fallbackError.value = $t('settings.totpFallbackEmailFailed')
      }
    } finally {
      busy.value = false
    }
  }

  function $reset(): void {
    clearPasswordForm()
    showCurrentPassword.value = false
    showNewPassword.value = false
    passwordError.value = ''
    passwordSuccess.value = ''
    changingPassword.value = false
    totpEnabled.value = false
    totpEnforced.value = false
    dropSetup()
    busy.value = false
    clearMessages()
    fallbackEmail.value = ''
    editedFallbackEmail.value = ''
    fallbackPassword.value = ''
    fallbackError.value = ''
    fallbackSuccess.value = ''
  }

  registerReset('accountSecurityStore', $reset)
  registerBeforeSignOut('accountSecurity', abandonTotpSetup)

  return {
    currentPassword,
    newPassword,
    confirmPassword,
    showCurrentPassword,
    showNewPassword,
    passwordError,
    passwordSuccess,
    changingPassword,
    totpEnabled,
    totpEnforced,
    settingUp,
    setupQrBase64,
    setupSecret,
    setupCode,
    setupQrDataUrl,
    busy,
    error,
    success,
    fallbackEmail,
    editedFallbackEmail,
    fallbackPassword,
    fallbackError,
    fallbackSuccess,
    changePassword,
    loadSecurity,
    startTotpSetup,
    confirmTotpSetup,
    cancelTotpSetup,
    abandonTotpSetup,
    removeTotp,
    toggleEnforcement,
    saveFallbackEmail,
    $reset,
  }
})
