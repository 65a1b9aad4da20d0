// Every request area of the simulated server; importing one registers its requests.
import './session.mjs'
import './prefs.mjs'
import './tasks.mjs'
import './retrieveURL.mjs'
import './folders.mjs'
import './messages.mjs'
import './mailboxSync.mjs'
