// The quoted block of a reply, forward or reopened draft, and the HTML a composer
// hands to the send paths. The quoted block is the other side's mail: it passes the
// message sanitiser before it is shown, merged into the editor or sent on, so it
// can bring no scripts, handlers or forms into the outgoing message.
import { sanitizeEmailHtml } from '../display/sanitizeEmailHtml'
import type { ReplyContext } from './composerWindows'

export const QUOTED_BODY_ATTRIBUTE = 'data-tervalo-quoted-body'
const REPLY_QUOTE_STYLE = 'border-left: 2px solid #ccc; padding-left: 10px; margin-left: 5px; color: #666;'

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
}

/** The quoted block of a reply: "On <date>, <sender> wrote:" above the answered body. */
export function replyQuotedBlock(replyTo: ReplyContext): string {
  const header = 'On ' + replyTo.date.toLocaleString() + ', ' + replyTo.from + ' wrote:'
  return '<div style="' + REPLY_QUOTE_STYLE + '"><p>' + escapeHtml(header) + '</p>' + sanitizeEmailHtml(replyTo.body) + '</div>'
}

/** A forwarded body as the quoted block. */
export function forwardQuotedBlock(body: string): string {
  return sanitizeEmailHtml(body)
}

export interface StoredDraftParts {
  editorHtml: string
  quoted: string
}

/** Splits a stored draft's body into the editor's part and its quoted block; the signature is dropped. */
export function splitStoredDraftBody(body: string): StoredDraftParts {
  const doc = new DOMParser().parseFromString(body, 'text/html')
  const quotedElement = doc.body.querySelector('[' + QUOTED_BODY_ATTRIBUTE + ']')
  const quoted = quotedElement ? sanitizeEmailHtml(quotedElement.innerHTML) : ''
  removeAppended(quotedElement)
  removeAppended(doc.body.querySelector('div.signature'))
  // The sent form gives an empty paragraph a blank so that readers keep its line;
  // in the editor it is an empty paragraph again, and counts no word.
  for (const paragraph of doc.body.querySelectorAll('p')) {
    if (paragraph.children.length === 0 && paragraph.textContent === '\u00a0') paragraph.replaceChildren()
  }
  return { editorHtml: doc.body.innerHTML, quoted }
}

/** Takes out a part that `buildOutgoingHtml` appended, with the line break it put before it. */
function removeAppended(element: Element | null): void {
  if (!element) return
  if (element.previousSibling?.nodeName === 'BR') element.previousSibling.remove()
  element.remove()
}

/** The editor content followed by the signature and the quoted block, as every send and draft carries it. */
export function buildOutgoingHtml(editorHtml: string, signature: string, quoted: string): string {
  let html = editorHtml
  if (signature) html += '<br><div class="signature">' + signature + '</div>'
  if (quoted) html += '<br><div ' + QUOTED_BODY_ATTRIBUTE + '="true">' + quoted + '</div>'
  return html
}

/** The editor content with the quoted block appended, for editing it in place. */
export function mergeQuotedIntoEditor(editorHtml: string, quoted: string): string {
  return editorHtml + '<br>' + sanitizeEmailHtml(quoted)
}
