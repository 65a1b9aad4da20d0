// Access rights, delegation and send-as.
export { ACCESS_RIGHTS_TIMEOUT_MS, runAccessRightsCommand } from './accessRightsTask'
export {
  checkSentBoxAccess,
  getMyShares,
  getSendAsConfig,
  getSendAsDisabled,
  getSendAsGrantors,
  getSendAsUseOwnSent,
  getSharedWithMe,
  isAccessRightsUnavailable,
  revokeAccess,
  storeSendAsDisabled,
  storeSendAsUseOwnSent,
  updateSendAs,
  type FileShare,
  type MailboxShare,
  type MyShares,
  type SendAsGrantor,
  type ShareEntry,
  type SharedWithMe,
  type Subscription,
} from './accessRights'
export {
  delegationChanged,
  delegationRows,
  delegationUpdateXml,
  emptyDelegationRow,
  rowRights,
  sendAsUsers,
  type AclEntry,
  type DelegationRow,
} from './delegation'
