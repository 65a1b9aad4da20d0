// Zoom meetings for events and messages, through the meeting service the
// account preferences name.
import { prefText } from '../core/prefs'

/** True when the account switched Zoom on and gave all three credentials. */
export function isZoomConfigured(): boolean {
  return (
    prefText('ZelqZoomEnabled') === 'YES' &&
    prefText('ZelqZoomAccountId') !== '' &&
    prefText('ZelqZoomClientId') !== '' &&
    prefText('ZelqZoomClientSecret') !== ''
  )
}
