// A reloaded page cannot know which folders its previous life left open on
// the server; after a resume the standard ones are closed, whether open or not.
import { PREF_DEFAULTS, prefText } from '../../core/prefs'
import type { TARNELClient } from '../../core/tarnel'

const STANDARD_FOLDER_PREFS = ['DraftsBox', 'SentBox', 'TrashBox', 'JunkBox']

export async function closeStandardFolders(client: TARNELClient): Promise<void> {
  const mailboxes = ['INBOX', ...STANDARD_FOLDER_PREFS.map((name) => prefText(name) || PREF_DEFAULTS[name]!)]
  for (const mailbox of mailboxes) {
    try {
      await client.request('folderClose', { folder: client.createFolderHandle(mailbox) })
    } catch {
      // a folder that was never open, or does not exist, is fine
    }
  }
}
