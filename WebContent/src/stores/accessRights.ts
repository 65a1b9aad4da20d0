// The store "accessRights": the settings section of who may act for the user
// (delegation rows over the account's access list and send-as list), what the
// user shares and is shared, and the identities the user may send as.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { $t } from '../i18n'
import {
  checkSentBoxAccess,
  delegationChanged,
  delegationRows,
  delegationUpdateXml,
  emptyDelegationRow,
  getMyShares,
  getSendAsConfig,
  getSendAsDisabled,
  getSendAsGrantors,
  getSendAsUseOwnSent,
  getSharedWithMe,
  isAccessRightsUnavailable,
  revokeAccess,
  sendAsUsers,
  storeSendAsDisabled,
  storeSendAsUseOwnSent,
  updateSendAs,
  type AclEntry,
  type DelegationRow,
  type MyShares,
  type SendAsGrantor,
  type SharedWithMe,
  type Subscription,
} from '../services/settings/accessRights'
import { unsubscribe as unsubscribeFileFolder } from '../services/files'
import { registerReset } from '../services/core/resetRegistry'
import { unsubscribeMailbox } from '../services/settings/sharing'
import { getTARNELClient } from '../services/core/tarnel'
import { useSettingsStore } from './settings'

const emptyShares = (): MyShares => ({ mailboxShares: [], fileShares: [], accountACL: [] })
const emptySharedWithMe = (): SharedWithMe => ({ mailSubscriptions: [], fileSubscriptions: [] })

/** Subscriptions by owner, "Unknown" for those without one. */
function byOwner(subscriptions: readonly Subscription[]): Map<string, Subscription[]> {
  const groups = new Map<string, Subscription[]>()
  for (const subscription of subscriptions) {
    const owner = subscription.owner || $t('settings.unknown')
    groups.set(owner, [...(groups.get(owner) ?? []), subscription])
  }
  return groups
}

function toggled(list: readonly string[], address: string): string[] {
  return list.includes(address) ? list.filter((entry) => entry !== address) : [...list, address]
}

export const useAccessRightsStore = defineStore('accessRights', () => {
  const settings = useSettingsStore()

  const myShares = ref<MyShares>(emptyShares())
  const sharedWithMe = ref<SharedWithMe>(emptySharedWithMe())
  const sharesLoading = ref(false)
  const sharesLoaded = ref(false)
  const unavailable = ref(false)

  const rows = ref<DelegationRow[]>([emptyDelegationRow()])
  // What the rows were built from, so a save knows what to clear.
  const loadedAcl = ref<AclEntry[]>([])
  const loadedAllowed = ref<string[]>([])

  const grantors = ref<SendAsGrantor[]>([])
  const disabled = ref<string[]>([])
  const ownSent = ref<string[]>([])
  const message = ref('')

  const rowsChanged = computed(() => delegationChanged(loadedAcl.value, loadedAllowed.value, rows.value))
  const mailSubscriptionsByOwner = computed(() => byOwner(sharedWithMe.value.mailSubscriptions))
  const fileSubscriptionsByOwner = computed(() => byOwner(sharedWithMe.value.fileSubscriptions))

  async function loadShares(): Promise<void> {
    sharesLoading.value = true
    try {
      const [mine, theirs] = await Promise.all([getMyShares(), getSharedWithMe()])
      myShares.value = mine
      sharedWithMe.value = theirs
      unavailable.value = isAccessRightsUnavailable()
      sharesLoaded.value = true
    } finally {
      sharesLoading.value = false
    }
  }

  async function loadRows(): Promise<void> {
    const [, config] = await Promise.all([settings.loadACL(), getSendAsConfig()])
    loadedAcl.value = settings.acl.map(({ pattern, rights }) => ({ pattern, rights }))
    loadedAllowed.value = config.allowed
    rows.value = delegationRows(loadedAcl.value, loadedAllowed.value)
  }

  /** Grantors whose sent mailbox the user can no longer write to file their copies in the user's own. */
  async function loadSendAsIdentities(): Promise<void> {
    grantors.value = getSendAsGrantors()
    disabled.value = getSendAsDisabled()
    ownSent.value = getSendAsUseOwnSent()
    const checked = grantors.value.filter((grantor) => grantor.sentBox && !ownSent.value.includes(grantor.email))
    const access = await Promise.all(checked.map((grantor) => checkSentBoxAccess(grantor.email, grantor.sentBox)))
    const denied = checked.filter((_, index) => !access[index]).map((grantor) => grantor.email)
    if (denied.length === 0) return
    ownSent.value = [...ownSent.value, ...denied]
    await storeSendAsUseOwnSent(ownSent.value).catch(() => undefined)
  }

  async function enterSection(): Promise<void> {
    message.value = ''
    await Promise.all([sharesLoaded.value ? undefined : loadShares(), loadRows(), loadSendAsIdentities()])
    unavailable.value = isAccessRightsUnavailable()
  }

  function addRow(): void {
    rows.value = [...rows.value, emptyDelegationRow()]
  }

  /** Removes a row; a loaded one is saved at once. The last row leaves one empty new row. */
  async function removeRow(index: number): Promise<void> {
    const [removed] = rows.value.splice(index, 1)
    if (rows.value.length === 0) rows.value = [emptyDelegationRow()]
    if (removed && !removed.isNew) await saveDelegation()
  }

  async function saveDelegation(): Promise<void> {
    try {
      const content = delegationUpdateXml(loadedAcl.value, rows.value)
      if (content) await getTARNELClient().request('accountACLUpdate', { body: content })
      await updateSendAs(sendAsUsers(rows.value)).catch(() => undefined)
      await settings.loadSettings()
      await loadRows()
    } catch {
      // the rows stay as the user left them
    }
  }

  async function revoke(type: 'mailbox' | 'file', target: string, identity: string): Promise<void> {
    message.value = ''
    try {
      await revokeAccess(type, target, identity)
    } catch (failure) {
      message.value = failure instanceof Error ? failure.message : String(failure)
    }
    await loadShares()
  }

  async function unsubscribe(kind: 'mail' | 'file', path: string): Promise<void> {
    message.value = ''
    try {
      await (kind === 'mail' ? unsubscribeMailbox(path) : unsubscribeFileFolder(path))
    } catch (failure) {
      message.value = failure instanceof Error ? failure.message : String(failure)
    }
    await loadShares()
  }

  /** Switches between the grantor's sent mailbox and the user's own for copies sent as the grantor. */
  async function toggleOwnSent(grantor: SendAsGrantor): Promise<void> {
    message.value = ''
    const backToTheirs = ownSent.value.includes(grantor.email)
    if (backToTheirs && grantor.sentBox && !(await checkSentBoxAccess(grantor.email, grantor.sentBox))) {
      message.value = $t('settings.sendAsAccessError', grantor.email + "'s " + grantor.sentBox)
      return
    }
    ownSent.value = toggled(ownSent.value, grantor.email)
    await storeSendAsUseOwnSent(ownSent.value).catch(() => undefined)
  }

  async function toggleEnabled(grantor: SendAsGrantor): Promise<void> {
    disabled.value = toggled(disabled.value, grantor.email)
    await storeSendAsDisabled(disabled.value).catch(() => undefined)
  }

  function $reset(): void {
    myShares.value = emptyShares()
    sharedWithMe.value = emptySharedWithMe()
    sharesLoading.value = false
    sharesLoaded.value = false
    unavailable.value = false
    rows.value = [emptyDelegationRow()]
    loadedAcl.value = []
    loadedAllowed.value = []
    grantors.value = []
    disabled.value = []
    ownSent.value = []
    message.value = ''
  }

  registerReset('accessRightsStore', $reset)

  return {
    myShares,
    sharedWithMe,
    sharesLoading,
    sharesLoaded,
    unavailable,
    rows,
    loadedAcl,
    loadedAllowed,
    grantors,
    disabled,
    ownSent,
    message,
    rowsChanged,
    mailSubscriptionsByOwner,
    fileSubscriptionsByOwner,
    loadShares,
    loadRows,
    loadSendAsIdentities,
    enterSection,
    addRow,
    removeRow,
    saveDelegation,
    revoke,
    unsubscribe,
    toggleOwnSent,
    toggleEnabled,
    $reset,
  }
})
