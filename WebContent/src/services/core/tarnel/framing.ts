// How one request becomes one TARNEL document.
import { xmlEscape } from './xml'

export interface BodyNode {
  node: string
  atts?: Record<string, string>
  body?: { text: string }
}

export interface BodyDescription {
  xml?: BodyNode
  xmlList?: BodyNode[]
}

/** A request's content made of flat elements, built by `formRequestBody`. */
export class RequestBody {
  constructor(readonly nodes: readonly BodyNode[]) {}

  toXml(): string {
    return this.nodes.map(serializeNode).join('')
  }
}

function serializeNode(node: BodyNode): string {
  let out = '<' + node.node
  for (const [name, value] of Object.entries(node.atts ?? {})) {
    out += ' ' + name + '="' + xmlEscape(value) + '"'
  }
  if (node.body && node.body.text !== undefined) {
    return out + '>' + xmlEscape(node.body.text) + '</' + node.node + '>'
  }
  return out + '/>'
}

export function formRequestBody(description: BodyDescription): RequestBody {
  if (description.xmlList) return new RequestBody(description.xmlList)
  return new RequestBody(description.xml ? [description.xml] : [])
}

export type RequestArgs = Record<string, unknown>

/**
 * Frames a request: attributes in the order of the arguments (the caller puts
 * the id last), "body" and "requestBody" as content, absent values left out.
 */
export function buildRequest(name: string, args: RequestArgs): string {
  let out = '<TARNEL><' + name
  for (const [key, value] of Object.entries(args)) {
    if (value === undefined || value === null || key === 'body' || key === 'requestBody') continue
    out += ' ' + key + '="' + xmlEscape(String(value)) + '"'
  }
  let content = ''
  if (args.requestBody instanceof RequestBody) {
    content = args.requestBody.toXml()
  } else if (typeof args.body === 'string') {
    content = args.body
  }
  out += content ? '>' + content + '</' + name + '>' : '/>'
  return out + '</TARNEL>'
}
