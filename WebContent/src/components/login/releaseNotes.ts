// The release notes shown at the foot of the login page, newest first.

export interface ReleaseNote {
  version: string
  changes: string[]
}

export const PRODUCT_VERSION = 'tervalo Beta 2.0'

// Each note says only what the program does at this version; what is not built
// yet is said as such, so no one looks for it.
export const RELEASE_NOTES: readonly ReleaseNote[] = [
  {
    version: 'Beta 2.0',
    changes: [
      'Files: your storage with its folder tree, quota, search, uploads with progress per file, sharing, public links and permissions, and files shared with you',
      'Office documents open in the document editor from Files, from attachments and from the composer; Save keeps only what the editor confirmed; a message can be saved as a PDF',
      'Tasks: task lists with filters, progress, priorities, participants and a task files folder; task invitations appear in a pop-up',
      'Notes: notebooks with search and a plain-text editor; notebooks can be shared and subscribed to',
      'Calendar: events written in another time zone show at your local time, and an opened event sits beside the grid',
      'Mail: a large cached mailbox shows its first rows at once, and an attachment search shows its finds as tiles',
      "Mail: a message's attachments stay in sight below its body; long lists scroll more smoothly; in small windows the sidebar shows only its icons",
      "Calendar: the event panel lists the event's files and its files folder and takes uploads; invitation times in the message view show at your local time",
      'Mail, chat, your presence, calendar, tasks and notes carry on after the program signs in again by itself; closing the window during authenticator setup no longer leaves the second factor required',
      'Mail: printing a message from the desktop window, to a printer or a PDF file, through the print dialog',
      "Mail: a reopened draft keeps its attached files; in narrow windows the message list shows sender and subject on two lines; a conversation's messages show at their full height",
      'Tasks and events: their office documents open in the document editor',
    ],
  },
  {
    version: 'Beta 1.9',
    changes: [
      'Mail: mailboxes with favourites, the message list with search and keyboard use, the reading pane, printing and PDF export',
      'Writing mail: new messages, replies and forwards, drafts with autosave, sending through the server or an IMAP account; pasted pictures are sent as inline pictures',
      "S/MIME: import, issue, unlock, lock and export your certificate under Secure Mail; send signed and encrypted; save a signed sender's certificate to Contacts",
      'Calendar: month, week, day and agenda views, repeating and all-day events, attendees with their answers, an event files folder and an optional Zoom link; invitations in your INBOX appear in a pop-up and in the message view',
      "Contacts: address books with groups, favourites, sub-books, sharing and shared books, CSV import, and adding a message's sender",
      'Chat: buddies, conversations with their history, and pop-ups of new messages on every screen',
      'Settings: every section, with Save Changes; vacation, forwarding, labels and signatures save themselves',
      'External IMAP accounts in Settings: add, edit, test the connection, remove; they show in the sidebar with new mail as it arrives, and a login the server refuses is shown at the account',
      'Second factor with an authenticator app at sign-in, including setting one up',
      'The desktop program keeps the password in the system keyring on request',
      'Not built yet: the files, notes and tasks views are still empty',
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
