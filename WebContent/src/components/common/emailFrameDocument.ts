// The document a message frame shows: the message's already sanitised HTML inside a page of our
// own styles. Relative references in mail resolve against the groupware server, whose address is
// the document's base.

export interface EmailFrameDocumentOptions {
  /** HTML that has passed sanitizeEmailHtml or plainTextToHtml. */
  content: string
  /** CSS length of the space around the message. */
  padding: string
  dark: boolean
  /** Server origin; the base is this address with one "/" after it. */
  serverOrigin: string
}

function escapeAttribute(value: string): string {
  return value.replaceAll('&', '&amp;').replaceAll('"', '&quot;').replaceAll('<', '&lt;').replaceAll('>', '&gt;')
}

function frameStyles(padding: string): string {
  return `
*, *::before, *::after { box-sizing: border-box; }
body { margin: 0; padding: ${padding}; font-family: system-ui, -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif; font-size: 14px; line-height: 1.6; color: #1f2937; overflow-wrap: break-word; word-wrap: break-word; }
.dark body { color: #e5e7eb; background: #1f2937; }
a { color: #2563eb; text-decoration: underline; cursor: pointer; }
.dark a { color: #60a5fa; }
ol { list-style-type: decimal; padding-left: 2em; margin: 1em 0; }
ul { list-style-type: disc; padding-left: 2em; margin: 1em 0; }
li { padding-left: 0.5em; margin: 0.25em 0; }
li ol, li ul, ol ol, ol ul, ul ol, ul ul { margin: 0.5em 0; }
table { border-collapse: collapse; }
td, th { padding: 0.5em; }
blockquote { border-left: 3px solid #d1d5db; padding-left: 1em; margin: 1em 0; color: #6b7280; }
.dark blockquote { border-left-color: #4b5563; color: #9ca3af; }
p { margin: 0.75em 0; }
h1, h2, h3, h4, h5, h6 { font-weight: 600; margin: 1em 0 0.5em; }
p[style*="mso-list"] { display: list-item; list-style-position: inside; margin-left: 2em; }
img { max-width: 100%; height: auto; }
pre { background: #f3f4f6; padding: 1em; overflow-x: auto; border-radius: 4px; }
.dark pre { background: #374151; }
code { background: #f3f4f6; padding: 0.125em 0.25em; border-radius: 2px; font-size: 0.9em; }
.dark code { background: #374151; }
`
}

export function buildEmailFrameDocument(options: EmailFrameDocumentOptions): string {
  const base = `${options.serverOrigin.replace(/\/+$/, '')}/`
  return [
    '<!DOCTYPE html>',
    options.dark ? '<html class="dark">' : '<html>',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    // A written document takes the page's referrer policy, not the frame's: pictures a message
    // loads would tell their server where the page lives.
    '<meta name="referrer" content="no-referrer">',
    `<base href="${escapeAttribute(base)}">`,
    `<style>${frameStyles(options.padding)}</style>`,
    '</head>',
    `<body>${options.content}</body>`,
    '</html>',
  ].join('')
}
