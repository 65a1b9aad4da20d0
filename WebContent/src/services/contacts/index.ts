// The address book of the composer and the views: completion, recent addresses,
// groups, the domain directory and address texts.
export {
  addRecentAddress,
  clearAutocompleteCache,
  collectGroupMembers,
  getAutocompleteCache,
  getUnloadedGroupCount,
  loadAllGroupMembers,
  loadAutocompleteData,
  loadGroupMembers,
  lookupAddressSource,
  registerGroupMembers,
  searchRecipients,
  SOURCE_ICONS,
  type AddressSource,
  type AddressSourceInfo,
  type AutocompleteCache,
  type RecipientEntry,
  type RecipientSource,
} from './addressBook'
export { addressPart, displayNamePart, parseAddresses, type ParsedAddress } from './addresses'
export { directoryFilter, escapeFilterValue, listDirectory, type DirectoryEntry, type DirectoryQuery } from './directory'
