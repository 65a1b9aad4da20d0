// An HTTP request that the groupware server makes on the page's behalf.
import { processHttpCallResponse } from './engine/protocol'
import { getTARNELClient, xmlEscape } from './tarnel'

export interface HttpCallOptions {
  /** Seconds. */
  timeout?: number
  method?: string
  /** The MIME type's first part, such as "application". */
  contentType?: string
  /** Its second part, such as "json". */
  contentSubtype?: string
  body?: string
  headers?: Record<string, string>
  signal?: AbortSignal
}

export interface HttpCallResult {
  responseCode: number
  responseText: string
  body: string
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
}

export async function httpCall(url: string, options: HttpCallOptions = {}): Promise<HttpCallResult> {
  const args: Record<string, unknown> = { url }
  if (options.timeout) args.timeout = String(options.timeout)
  if (options.method) args.method = options.method
  if (options.contentType) args['Content-Type'] = options.contentType
  if (options.contentSubtype) args['Content-Subtype'] = options.contentSubtype
  let body = ''
  if (options.body) body += '<body>' + escapeText(options.body) + '</body>'
  if (options.headers) {
    body += '<supplFields>'
    for (const [name, value] of Object.entries(options.headers)) {
      // xmlEscape also covers quotes, so a stray one cannot leave the attribute.
      body += '<field name="' + xmlEscape(name) + '">' + escapeText(value) + '</field>'
    }
    body += '</supplFields>'
  }
  if (body) args.body = body
  const { data } = await getTARNELClient().request('retrieveURL', args, undefined, options.signal)
  return processHttpCallResponse<HttpCallResult>(data)
}
