/** The message to show for any thrown value. */
export function errorText(error: unknown, fallback = 'An error occurred'): string {
  if (error instanceof Error) return error.message
  if (typeof error === 'string') return error
  if (error !== null && typeof error === 'object' && 'message' in error) {
    return String((error as { message: unknown }).message)
  }
  return fallback
}
