// The release notes shown at the foot of the login page, newest first.

export interface ReleaseNote {
  version: string
  changes: string[]
}

export const PRODUCT_VERSION = 'tervalo Beta 1.9'

// Each note says only what the program does at this version; what is not built
// yet is said as such, so no one looks for it.
export const RELEASE_NOTES: readonly ReleaseNote[] = [
  {
    version: 'Beta 1.9',
    changes: [
      'Mail: mailboxes with favourites, the message list with search, the reading pane, printing and PDF export',
      'Writing mail: new messages, replies and forwards, drafts with autosave, sending through the server or an IMAP account',
      'External IMAP accounts in the sidebar, with new mail shown as it arrives',
      'Second factor with an authenticator app at sign-in, including setting one up',
      'The desktop program keeps the password in the system keyring on request',
      'Not built yet: the chat, calendar, contacts, files, notes, tasks and settings views are still empty',
    ],
  },
  { version: 'Beta 1.8', changes: ['Your own presence can be chosen in the sidebar', 'Buddy requests can be accepted or declined'] },
  { version: 'Beta 1.7', changes: ["The mail view's panes can be resized and keep their widths"] },
  { version: 'Beta 1.6', changes: ["The signed-in views follow the system's dark theme", 'The sidebar can be collapsed'] },
  { version: 'Beta 1.5', changes: ['A lost session is reported, and the desktop program signs in again with a kept password'] },
  { version: 'Beta 1.4', changes: ['The session resumes after a reload of the page'] },
  { version: 'Beta 1.3', changes: ['Password recovery through the recovery address, in a browser'] },
  { version: 'Beta 1.2', changes: ["German translation, chosen by the system's language"] },
  { version: 'Beta 1.1', changes: ['A page loaded over HTTPS offers to switch to HTTP for a server without HTTPS'] },
  { version: 'Beta 1.01', changes: ['First public beta: sign-in to the groupware server and the navigation between the views'] },
]
