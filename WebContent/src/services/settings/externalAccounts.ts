// The forms of the external IMAP accounts and what they send: the add form
// with its start values, the edit form from a listed account, and the
// account's mailbox marks in the connection test. Passwords are write-only:
// the listing answers them empty, the edit form starts them empty, and an
// update carries one only when the user typed it (the desktop program keeps
// the stored one otherwise).
import type { AccountConfig, AccountSettings } from '../mail/imap/client'

export interface AccountForm {
  name: string
  email: string
  username: string
  password: string
  imap_host: string
  imap_port: number
  smtp_host: string
  smtp_port: number
  smime_p12_path: string
  smime_p12_password: string
}

export const DEFAULT_IMAP_PORT = 993
export const DEFAULT_SMTP_PORT = 587

export function emptyAccountForm(): AccountForm {
  return {
    name: '',
    email: '',
    username: '',
    password: '',
    imap_host: '',
    imap_port: DEFAULT_IMAP_PORT,
    smtp_host: '',
    smtp_port: DEFAULT_SMTP_PORT,
    smime_p12_path: '',
    smime_p12_password: '',
  }
}

export function editForm(account: AccountConfig): AccountForm {
  return {
    name: account.name,
    email: account.email,
    username: account.username,
    password: '',
    imap_host: account.imap_host ?? '',
    imap_port: account.imap_port ?? DEFAULT_IMAP_PORT,
    smtp_host: account.smtp_host ?? '',
    smtp_port: account.smtp_port ?? DEFAULT_SMTP_PORT,
    smime_p12_path: account.smime_p12_path ?? '',
    smime_p12_password: '',
  }
}

/** A port as a number, whatever the field held (a cleared field gives the default). */
function port(value: unknown, fallback: number): number {
  const number = typeof value === 'number' ? value : Number.parseInt(String(value), 10)
  return Number.isInteger(number) && number > 0 && number <= 65535 ? number : fallback
}

export function addRequest(form: AccountForm): AccountSettings {
  return {
    name: form.name,
    email: form.email,
    username: form.username,
    password: form.password,
    imap_host: form.imap_host,
    imap_port: port(form.imap_port, DEFAULT_IMAP_PORT),
    smtp_host: form.smtp_host,
    smtp_port: port(form.smtp_port, DEFAULT_SMTP_PORT),
    smime_p12_path: form.smime_p12_path,
    smime_p12_password: form.smime_p12_password,
  }
}

export function updateRequest(form: AccountForm): AccountSettings {
  const request: AccountSettings = {
    name: form.name,
    email: form.email,
    username: form.username,
    imap_host: form.imap_host,
    imap_port: port(form.imap_port, DEFAULT_IMAP_PORT),
    smtp_host: form.smtp_host,
    smtp_port: port(form.smtp_port, DEFAULT_SMTP_PORT),
    smime_p12_path: form.smime_p12_path,
  }
  if (form.password) request.password = form.password
  if (form.smime_p12_password) request.smime_p12_password = form.smime_p12_password
  return request
}

/** The text of a failed native call: its error text as the command answered it. */
export function failureMessage(failure: unknown): string {
  if (typeof failure === 'string') return failure
  if (failure instanceof Error) return failure.message
  return String(failure)
}
