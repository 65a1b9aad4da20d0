// Text bodies shown as HTML: everything the sender wrote is escaped, so the only markup in the
// result is the links and line breaks made here.

function escapeHtml(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;')
}

// One pass finds both kinds, so an address inside a web link is never linked a second time.
// A web link runs to white space or to an escaped angle bracket: "<https://example.com>" is the
// usual way plain-text mail writes a link, and the brackets are not part of it.
const WEB_LINK = String.raw`https?://(?:(?!&lt;|&gt;)[^\s<])+`
const MAIL_ADDRESS = String.raw`[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}`
const LINKABLE = new RegExp(`(${WEB_LINK})|(${MAIL_ADDRESS})`, 'g')

export function plainTextToHtml(text: string): string {
  return escapeHtml(text)
    .replace(LINKABLE, (match, webLink: string | undefined) =>
      webLink ? `<a href="${match}" target="_blank" rel="noopener noreferrer">${match}</a>` : `<a href="mailto:${match}">${match}</a>`,
    )
    .replaceAll('\n', '<br>')
}
