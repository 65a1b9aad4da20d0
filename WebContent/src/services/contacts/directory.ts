// The server's domain directory: an LDAP-like search the server runs for the page.
import { getTARNELClient } from '../core/tarnel'
import type { TARNELElement } from '../core/tarnel'

export interface DirectoryQuery {
  baseDN?: string
  scope?: string
  limit?: number
  cookie?: string
  filter?: string
  fields?: readonly string[]
}

export interface DirectoryEntry {
  dn: string
  fields: Record<string, string>
}

export const DEFAULT_DIRECTORY_FIELDS = ['cn', 'sn', 'mail', 'o', 'ou', 'telephoneNumber', 'mobile', 'title']

/** Characters with a meaning in a search filter, taken literally when the user types them. */
export function escapeFilterValue(text: string): string {
  return text.replace(/[()\\*]/g, (char) => '\\' + char)
}

/**
 * A filter the caller wrote itself (it begins with "(") goes as it is; any other text is a
 * search word matched inside the name or the address.
 */
export function directoryFilter(text: string): string {
  if (text.startsWith('(')) return text
  const value = escapeFilterValue(text)
  return '(|(cn=*' + value + '*)(mail=*' + value + '*))'
}

function childText(element: TARNELElement): string {
  return typeof element._text === 'string' ? element._text : ''
}

/** Searches the directory; the server's error is passed on. */
export async function listDirectory(query: DirectoryQuery = {}): Promise<DirectoryEntry[]> {
  const client = getTARNELClient()
  const fields = query.fields ?? DEFAULT_DIRECTORY_FIELDS
  const { data } = await client.request('listDirectory', {
    baseDN: query.baseDN ?? '$domain$',
    scope: query.scope ?? 'sub',
    limit: String(query.limit ?? 50),
    cookie: query.cookie ?? '',
    filter: query.filter ? directoryFilter(query.filter) : undefined,
    requestBody: client.formRequestBody({ xmlList: fields.map((name) => ({ node: 'field', body: { text: name } })) }),
  })
  return data
    .filter((element) => element._tagName === 'directoryData')
    .map((element) => {
      const fieldValues: Record<string, string> = {}
      for (const child of element._children ?? []) {
        if (child._tagName === 'field' && typeof child.name === 'string') fieldValues[child.name] = childText(child)
      }
      const dn = typeof element.name === 'string' ? element.name : typeof element.dn === 'string' ? element.dn : ''
      return { dn, fields: fieldValues }
    })
}
