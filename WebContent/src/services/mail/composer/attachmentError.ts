// A failure to take one attachment along stops the send: a message must never go out
// quietly without a file the user attached.

/** A failure to take one attachment along, as the sender sees it: the file's name, then the cause. */
export function attachmentError(name: string, error: unknown): Error {
  return new Error(name + ': ' + (error instanceof Error ? error.message : String(error)))
}
