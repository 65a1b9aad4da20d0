// The user's S/MIME key, kept by the server and unlocked per session with the
// user's storage password.

/**
 * Unlocks the key for this session; true when the server accepted the
 * password. Unlocking is not offered yet, so no password is accepted.
 */
export async function unlockSMIME(password: string): Promise<boolean> {
  void password
  return false
}
