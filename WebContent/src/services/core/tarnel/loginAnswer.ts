// Reading the login answer: the session, or the server's refusal, and the
// second-factor methods the server offers.
import { childElements, firstElementNamed, parseXmlDocument } from './xml'

export interface SessionRecord {
  urlID: string
  userName: string
  realName?: string
  x2authRequired: boolean
  changePasswordRequired: boolean
}

export interface X2AuthMethod {
  key: string
  humanTag?: string
  humanName?: string
  icon?: string
  address?: string | string[]
}

export interface LoginAnswer {
  session: SessionRecord
  methods: X2AuthMethod[]
}

function firstLoginError(doc: Document): string | null {
  const responses = doc.getElementsByTagName('response')
  for (let i = 0; i < responses.length; i++) {
    const value = responses[i]!.getAttribute('errorText')
    if (value !== null) return value || 'Login failed'
  }
  return null
}

function readMethods(doc: Document): X2AuthMethod[] {
  const list = firstElementNamed(doc, 'x2auth') ?? firstElementNamed(doc, 'x2Auth')
  if (!list) return []
  const methods: X2AuthMethod[] = []
  for (const entry of childElements(list)) {
    if (entry.tagName !== 'subKey') continue
    const method: X2AuthMethod = { key: entry.getAttribute('key') ?? '' }
    for (const field of childElements(entry)) {
      if (field.tagName !== 'subKey') continue
      const key = field.getAttribute('key')
      if (key === 'humanTag' || key === 'humanName' || key === 'icon') {
        const text = field.textContent ?? ''
        if (text) method[key] = text
      } else if (key === 'address') {
        const values = Array.from(field.getElementsByTagName('subValue')).map((v) => v.textContent ?? '')
        if (values.length === 1) method.address = values[0]
        else if (values.length > 1) method.address = values
      }
    }
    methods.push(method)
  }
  return methods
}

/** Reads a login answer; raises the server's error text, or "No session in response". */
export function parseLoginAnswer(text: string): LoginAnswer {
  const doc = parseXmlDocument(text)
  if (doc) {
    const error = firstLoginError(doc)
    if (error !== null) throw new Error(error)
  }
  const element = doc ? firstElementNamed(doc, 'session') : null
  if (!doc || !element) throw new Error('No session in response')
  const x2authRequired = element.getAttribute('x2auth') === '1'
  const session: SessionRecord = {
    urlID: element.getAttribute('urlID') ?? '',
    userName: element.getAttribute('userName') ?? '',
    x2authRequired,
    changePasswordRequired: element.getAttribute('changePassword') === '1',
  }
  const realName = element.getAttribute('realName')
  if (realName) session.realName = realName
  return { session, methods: x2authRequired ? readMethods(doc) : [] }
}

export type X2AuthStartResult = { user: true } | { background: true }

const START_ELEMENTS = new Set(['x2auth', 'x2Auth', 'x2AuthStart', 'x2authStart'])

/** Reads the answer to a second-factor start: who delivers the code. */
export function parseX2AuthStartAnswer(text: string): X2AuthStartResult {
  const doc = parseXmlDocument(text)
  if (!doc) throw new Error('Invalid server response: not well-formed XML')
  for (const element of childElements(doc.documentElement)) {
    const errorText = element.getAttribute('errorText')
    if (element.tagName === 'response' && errorText !== null) throw new Error(errorText || 'x2auth failed')
    if (!START_ELEMENTS.has(element.tagName)) continue
    if (element.getAttribute('user') === '1') return { user: true }
    if (element.getAttribute('background') === '1') return { background: true }
  }
  return { user: true }
}

/** Raises the error of a second-factor completion answer, if it carries one. */
export function checkX2AuthCompleteAnswer(text: string): void {
  const doc = parseXmlDocument(text)
  if (!doc) throw new Error('Invalid server response: not well-formed XML')
  for (const element of childElements(doc.documentElement)) {
    const errorText = element.getAttribute('errorText')
    if (element.tagName === 'response' && errorText !== null) throw new Error(errorText || 'x2auth verification failed')
  }
}
