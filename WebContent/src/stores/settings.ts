// The store "settings": the settings page's model of the account preferences
// kept on the server. It reads them all once, lets the page change single
// keys, and writes back exactly the changed ones in one request; beside them
// it keeps the signatures, changes the password and reads the mail rules and
// the account's access-control list for the pages that show them.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { errorText } from '../services/core/errorText'
import {
  isPrefName,
  parseSignatureList,
  readPrefs,
  storePrefs,
  updateCachedPref,
  type PrefValue,
  type Prefs,
  type Signature,
} from '../services/core/prefs'
import { registerReset } from '../services/core/resetRegistry'
import { getTARNELClient, type TARNELElement } from '../services/core/tarnel'

export interface MailRule {
  name: string
  type: 'mailIn'
  priority: number
  comment: string
  conditions: unknown[]
  actions: unknown[]
}

export interface AccountAclEntry {
  /** A user or group. */
  pattern: string
  /** Rights letters. */
  rights: string
}

export type PasswordChangeResult = { success: true } | { success: false; error: string }

/** The server's text of a failure, or the fallback when it carries none. */
function failureText(failure: unknown, fallback: string): string {
  return errorText(failure, '') || fallback
}

function attribute(element: TARNELElement, name: string): string {
  const value = element[name]
  return typeof value === 'string' ? value : ''
}

function readRule(element: TARNELElement): MailRule {
  const priority = Number.parseInt(attribute(element, 'priority'), 10)
  return {
    name: attribute(element, 'name'),
    type: 'mailIn',
    priority: Number.isNaN(priority) ? 0 : priority,
    comment: attribute(element, 'comment'),
    conditions: [],
    actions: [],
  }
}

async function fetchRules(): Promise<MailRule[]> {
  const { data } = await getTARNELClient().request('ruleList', { type: 'mailIn' })
  return data.filter((element) => element._tagName === 'rule' || typeof element.name === 'string').map(readRule)
}

async function fetchAccountAcl(): Promise<AccountAclEntry[]> {
  const { data } = await getTARNELClient().request('accountACLList')
  return (data[0]?._children ?? [])
    .filter((child) => child._tagName === 'aclElem' && attribute(child, 'pattern') !== '')
    .map((child) => ({ pattern: attribute(child, 'pattern'), rights: child._text ?? '' }))
}

export const useSettingsStore = defineStore('settings', () => {
  // The very record of the preference cache, so every reader sees a change at once.
  const prefs = ref<Prefs | null>(null)
  const signatures = ref<Signature[]>([])
  const rules = ref<MailRule[]>([])
  const acl = ref<AccountAclEntry[]>([])
  const loading = ref(false)
  const saving = ref(false)
  const error = ref<string | null>(null)
  // A set keeps the names in the order of their first change, the order they are written in.
  const changedFields = ref(new Set<string>())

  const hasChanges = computed(() => changedFields.value.size > 0)

  async function loadRules(): Promise<void> {
    try {
      rules.value = await fetchRules()
    } catch {
      // the rules page shows the list it had
    }
  }

  async function loadACL(): Promise<void> {
    try {
      acl.value = await fetchAccountAcl()
    } catch {
      // the access page shows the list it had
    }
  }

  async function loadSettings(): Promise<void> {
    loading.value = true
    error.value = null
    try {
      const loaded = await readPrefs()
      // The marks belong to the record being replaced. The page shows the new one at once, so
      // what the user changes while the rules and the access list load must stay marked.
      changedFields.value = new Set()
      prefs.value = loaded
      signatures.value = parseSignatureList(typeof loaded.VadsSignatures === 'string' ? loaded.VadsSignatures : '')
      await loadRules()
      await loadACL()
    } catch (failure) {
      error.value = failureText(failure, 'Failed to load settings')
    } finally {
      loading.value = false
    }
  }

  // A name that is no element name could never be written; taking it would
  // leave every later save failing.
  function markChanged(name: string): void {
    if (isPrefName(name)) changedFields.value.add(name)
  }

  function updatePref(name: string, value: string): void {
    if (!prefs.value || !isPrefName(name)) return
    prefs.value[name] = value
    // The cache may have been read anew since the page loaded.
    updateCachedPref(name, value)
    markChanged(name)
  }

  async function savePrefs(): Promise<boolean> {
    const current = prefs.value
    if (!current || changedFields.value.size === 0) return true
    saving.value = true
    error.value = null
    const written: [string, PrefValue | undefined][] = [...changedFields.value].map((name) => [name, current[name]])
    try {
      await storePrefs(written)
      // A key changed again while the request was under way keeps its mark.
      for (const [name, value] of written) {
        if (current[name] === value) changedFields.value.delete(name)
      }
      return true
    } catch (failure) {
      error.value = failureText(failure, 'Failed to save settings')
      return false
    } finally {
      saving.value = false
    }
  }

  async function saveSignatures(list: Signature[]): Promise<boolean> {
    saving.value = true
    try {
      const kept = list.map(({ name, text }) => ({ name, text }))
      const json = JSON.stringify(kept)
      await storePrefs([['VadsSignatures', json]])
      signatures.value = kept
      // The composer reads the signatures from the cache.
      if (prefs.value) prefs.value.VadsSignatures = json
      updateCachedPref('VadsSignatures', json)
      return true
    } catch (failure) {
      error.value = failureText(failure, 'Failed to save signatures')
      return false
    } finally {
      saving.value = false
    }
  }

  async function changePassword(oldPassword: string, newPassword: string): Promise<PasswordChangeResult> {
    try {
      await getTARNELClient().request('passwordModify', { oldPassword, newPassword })
      return { success: true }
    } catch (failure) {
      return { success: false, error: failureText(failure, 'Failed to change password') }
    }
  }

  function $reset(): void {
    prefs.value = null
    signatures.value = []
    rules.value = []
    acl.value = []
    loading.value = false
    saving.value = false
    error.value = null
    changedFields.value = new Set()
  }

  registerReset('settingsStore', $reset)

  return {
    prefs,
    signatures,
    rules,
    acl,
    loading,
    saving,
    error,
    changedFields,
    hasChanges,
    loadSettings,
    markChanged,
    updatePref,
    savePrefs,
    saveSignatures,
    changePassword,
    loadACL,
    $reset,
  }
})
