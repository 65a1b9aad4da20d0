// A note is a message: the subject is its title, one text/plain part its body.
// Title and body are the user's text and reach the request only escaped;
// control characters XML cannot carry are dropped rather than let the whole
// save be refused as malformed.
import { xmlEscape } from '../../core/tarnel'

export const NOTE_MAILER = 'Tervalo'
const NOT_IN_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g

const text = (value: string) => xmlEscape(value.replace(NOT_IN_XML, ''))

/** The EMail element a note is stored as. */
export function noteMessageXml(title: string, body: string): string {
  return (
    '<EMail charset="utf-8">' +
    `<Subject>${text(title)}</Subject>` +
    `<X-Mailer>${NOTE_MAILER}</X-Mailer>` +
    '<MIME-Version>1.0</MIME-Version>' +
    `<MIME type="text" subtype="plain" charset="utf-8">${text(body)}</MIME>` +
    '</EMail>'
  )
}
