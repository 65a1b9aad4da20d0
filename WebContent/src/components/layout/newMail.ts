// What the create menu's "New Mail" does: open an empty composer window.
import { useComposeStore } from '../../stores/compose'

export function openNewMail(): void {
  useComposeStore().openComposer()
}
