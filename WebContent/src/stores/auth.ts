// The store "auth": the session with the groupware server as the views see it.
// Login, second factor, resume and logout actions join it with the login view.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { SERVER_STORAGE_KEY } from '../platform/host'
import type { SessionRecord } from '../services/tarnel'

declare global {
  interface Window {
    TERVALO_CONFIG?: { serverUrl?: string }
  }
}

/** The server to offer: the page's configuration, else the last login's, else this origin. */
export function getDefaultServerUrl(): string {
  const configured = window.TERVALO_CONFIG?.serverUrl
  if (configured) return configured
  try {
    const last = localStorage.getItem(SERVER_STORAGE_KEY)
    if (last) return last
  } catch {
    // the page's origin serves
  }
  return window.location.origin
}

export const useAuthStore = defineStore('auth', () => {
  const session = ref<SessionRecord | null>(null)
  const serverUrl = ref(getDefaultServerUrl())
  const x2authRequired = ref(false)

  const isLoggedIn = computed(() => session.value !== null && !x2authRequired.value)
  const userName = computed(() => session.value?.userName ?? '')
  const realName = computed(() => session.value?.realName || userName.value)

  return { session, serverUrl, x2authRequired, isLoggedIn, userName, realName }
})
