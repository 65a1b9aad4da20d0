// The release notes shown at the foot of the login page, newest first.

export interface ReleaseNote {
  version: string
  changes: string[]
}

export const PRODUCT_VERSION = 'tervalo Beta 1.9'

export const RELEASE_NOTES: readonly ReleaseNote[] = [
  {
    version: 'Beta 1.9',
    changes: [
      'Second factor with an authenticator app at sign-in, including setting one up',
      'The desktop program remembers the password in the system keyring on request',
      'Dark theme across the signed-in views',
    ],
  },
  { version: 'Beta 1.8', changes: ['External IMAP accounts in the sidebar', 'New mail in IMAP inboxes is announced at once'] },
  { version: 'Beta 1.7', changes: ['Office documents open in the online editor', 'Files can be shared by public link'] },
  { version: 'Beta 1.6', changes: ['Search across several mailboxes', 'Offline message cache with full-text search'] },
  { version: 'Beta 1.5', changes: ['Tasks and notes', 'Meeting invitations can be answered from the message'] },
  { version: 'Beta 1.4', changes: ['Chat with presence', 'Buddy requests can be accepted or declined'] },
  { version: 'Beta 1.3', changes: ['Address books, groups and the domain directory', 'Address completion in the composer'] },
  { version: 'Beta 1.2', changes: ['Calendars with recurring events', 'German translation'] },
  { version: 'Beta 1.1', changes: ['Drafts are saved automatically', 'Conversations are threaded'] },
  { version: 'Beta 1.01', changes: ['First public beta: mail, folders and the composer'] },
]
