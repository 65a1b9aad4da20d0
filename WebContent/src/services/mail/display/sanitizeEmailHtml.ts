// Every HTML message body passes through here before it is shown. Mail HTML is hostile input:
// the allow-lists below keep the markup of formatted mail (text, tables, pictures, Word's o:p)
// and drop everything that acts (scripts, handlers, forms, frames, SVG and MathML, <base>,
// <meta>). The frame that shows the result runs no scripts either; this is the first wall.
import DOMPurify, { type Config, type DOMPurify as Purifier } from 'dompurify'
import { colourNameToHex, CSS_COLOR_NAMES, filterInlineStyle, fontColourToCss, styleSetsTextColour } from './emailStyle'

export const SANITIZE_CONFIG: Config = {
  ALLOWED_TAGS: [
    'html',
    'head',
    'body',
    'div',
    'span',
    'p',
    'br',
    'hr',
    'b',
    'i',
    'u',
    's',
    'strong',
    'em',
    'mark',
    'small',
    'sub',
    'sup',
    'del',
    'ins',
    'strike',
    'h1',
    'h2',
    'h3',
    'h4',
    'h5',
    'h6',
    'ul',
    'ol',
    'li',
    'dl',
    'dt',
    'dd',
    'table',
    'thead',
    'tbody',
    'tfoot',
    'tr',
    'th',
    'td',
    'caption',
    'colgroup',
    'col',
    'a',
    'img',
    'blockquote',
    'pre',
    'code',
    'q',
    'cite',
    'font',
    'center',
    'address',
    'article',
    'section',
    'aside',
    'header',
    'footer',
    'nav',
    'figure',
    'figcaption',
    'style',
    'o:p',
  ],
  // Word's namespaced elements (o:p and its kin) carry no behaviour and no attributes.
  CUSTOM_ELEMENT_HANDLING: {
    tagNameCheck: /^o:/i,
    attributeNameCheck: () => false,
    allowCustomizedBuiltInElements: false,
  },
  ALLOWED_ATTR: [
    'id',
    'class',
    'style',
    'title',
    'lang',
    'dir',
    'href',
    'target',
    'rel',
    'name',
    'src',
    'alt',
    'width',
    'height',
    'border',
    'colspan',
    'rowspan',
    'cellpadding',
    'cellspacing',
    'align',
    'valign',
    'bgcolor',
    'background',
    'color',
    'face',
    'size',
    'data-*',
  ],
  ALLOW_DATA_ATTR: true,
  ADD_ATTR: ['target'],
  // Web, mail, phone and inline-part links, and relative references; no other scheme.
  ALLOWED_URI_REGEXP: /^(?:(?:https?|mailto|tel|cid):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i,
  ALLOW_UNKNOWN_PROTOCOLS: false,
  SANITIZE_NAMED_PROPS: true,
  WHOLE_DOCUMENT: false,
  FORCE_BODY: true,
  RETURN_DOM: false,
  RETURN_DOM_FRAGMENT: false,
}

let purifier: Purifier | undefined

/**
 * The sanitiser with this policy's hooks, made on first use. It is an instance of its own so the
 * hooks never touch other users of the library in the page.
 */
function installSanitizerHooks(): Purifier {
  if (purifier) return purifier
  const instance = DOMPurify(window)
  const styleBeforeSanitising = new WeakMap<Element, string>()

  instance.addHook('beforeSanitizeAttributes', (node) => {
    const style = node.getAttribute?.('style')
    if (style != null) styleBeforeSanitising.set(node, style)
  })

  instance.addHook('afterSanitizeAttributes', (node) => {
    if (!node.getAttribute) return
    // A style the library removed stays removed; one it kept is filtered from its original text.
    const current = node.getAttribute('style')
    if (current != null) {
      const style = filterInlineStyle(styleBeforeSanitising.get(node) ?? current)
      if (style) node.setAttribute('style', style)
      else node.removeAttribute('style')
    }
    styleBeforeSanitising.delete(node)

    const tag = node.nodeName.toLowerCase()
    if (tag === 'a') {
      // A fragment would resolve against the frame's base, the server, and open its start page
      // in a new window; inside the message it cannot scroll either, as the frame runs no script.
      if (node.getAttribute('href')?.startsWith('#')) node.removeAttribute('href')
      node.setAttribute('target', '_blank')
      node.setAttribute('rel', 'noopener noreferrer')
    }
    if (tag === 'img') {
      const src = node.getAttribute('src') ?? ''
      if (src.toLowerCase().startsWith('cid:')) {
        // The viewer puts the part's own address in before the body is shown.
        node.setAttribute('data-cid', src.slice(4))
        node.removeAttribute('src')
      }
    }
    if (tag === 'font' && node.hasAttribute('color')) {
      const colour = fontColourToCss(node.getAttribute('color') ?? '')
      const style = node.getAttribute('style') ?? ''
      if (colour && !styleSetsTextColour(style)) {
        const declaration = `color: ${colour} !important`
        node.setAttribute('style', style ? `${style}; ${declaration}` : declaration)
      }
      node.removeAttribute('color')
    }
  })

  purifier = instance
  return instance
}

// Attribute values written in single quotes: Outlook writes style='font-family:"Calibri",...'
// and turning those double quotes into single ones would end the attribute early.
const SINGLE_QUOTED_ATTRIBUTE = /(=\s*'[^']*')/

/** Writes font-family names in single quotes, outside single-quoted attribute values. */
function quoteFontFamilies(html: string): string {
  return html
    .split(SINGLE_QUOTED_ATTRIBUTE)
    .map((piece, index) =>
      index % 2 === 1
        ? piece
        : piece
            .replace(/font-family:\s*"([^"<>]*)"/gi, "font-family:'$1'")
            .replace(/font-family:\s*'([^'<>]*)',\s*"([^"<>]*)"/gi, "font-family:'$1','$2'")
            .replace(/font-family:\s*&quot;([^&<>]*)&quot;/gi, "font-family:'$1'"),
    )
    .join('')
}

const COLOUR_WORDS = Object.keys(CSS_COLOR_NAMES).join('|')
const WORD_END = `(?=[;\\s"'>])`
const BACKGROUND_COLOUR_WORD = new RegExp(`background(?:-color)?\\s*:\\s*(${COLOUR_WORDS})${WORD_END}`, 'gi')
const TEXT_COLOUR_WORD = new RegExp(`(^|[;\\s])color\\s*:\\s*(${COLOUR_WORDS})${WORD_END}`, 'gi')

/** Writes the colour words of the table as hex values wherever a colour declaration names one. */
function colourWordsToHex(html: string): string {
  return html
    .replace(BACKGROUND_COLOUR_WORD, (_match, word: string) => `background-color:${colourNameToHex(word)}`)
    .replace(TEXT_COLOUR_WORD, (_match, before: string, word: string) => `${before}color:${colourNameToHex(word)}`)
}

export function sanitizeEmailHtml(html: string): string {
  const sanitizer = installSanitizerHooks()
  const prepared = colourWordsToHex(quoteFontFamilies(html))
  return sanitizer.sanitize(prepared, SANITIZE_CONFIG) as string
}
