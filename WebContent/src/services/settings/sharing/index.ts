// Sharing mailboxes and file folders with other accounts, and subscribing to theirs.
export { SHARE_PRESET_LABELS, formatMailboxRights, presetFromRights, rightsFromPreset, type SharePreset } from './rights'
export { listMailboxACL, listSubMailboxes, removeMailboxACL, setMailboxACL, shareMailbox, type MailboxAclEntry } from './mailboxAcl'
export { sendFileShareNotification } from './shareNotification'
export {
  listSharedSubscriptions,
  listUserSharedMailboxes,
  subscribeFileFolder,
  subscribeMailbox,
  unsubscribeMailbox,
  type SharedMailbox,
  type SharedSubscription,
} from './subscriptions'
