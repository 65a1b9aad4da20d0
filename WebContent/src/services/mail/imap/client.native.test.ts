// The client against the desktop program's own command dispatcher and a real
// IMAP server: each bridge call runs `tervalo-invoke`. The mail-invoke suite
// runs this file with the invoker, a Dovecot account and private folders in
// its environment; elsewhere it is skipped.
import { execFile } from 'node:child_process'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { removeNativeBridge } from '../../../testing/nativeBridge'
import { createImapClient } from './client'

const invoker = process.env.TERVALO_INVOKE
const config = JSON.parse(process.env.TERVALO_IMAP_CONFIG ?? '{}') as Record<string, unknown>

function runCommand(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return new Promise((resolve, reject) => {
    execFile(invoker!, [cmd, JSON.stringify(args)], { timeout: 60000 }, (failure, stdout) => {
      const out = stdout.trim()
      if (out.startsWith('error: ')) reject(out.slice('error: '.length))
      else if (failure) reject(failure.message)
      else resolve(JSON.parse(out))
    })
  })
}

describe.skipIf(!invoker)("through the desktop program's command dispatcher", () => {
  const client = createImapClient()
  let id = ''

  beforeAll(() => {
    window.__TERVALO__ = { invoke: runCommand, transformCallback: () => 0 }
  })
  afterAll(removeNativeBridge)

  it('adds an account, lists it and its mailboxes, and reads and changes its messages', async () => {
    id = await client.addAccount(config)
    expect(id).toMatch(/^[0-9a-f-]{36}$/)
    expect((await client.listAccounts()).map((account) => [account.id, account.account_type])).toContainEqual([id, 'standard'])
    expect((await client.getMailboxes(id)).find((mailbox) => mailbox.path === 'INBOX')?.mailbox_type).toBe('inbox')

    const summaries = await client.getMessages(id, 'INBOX')
    expect(summaries.length).toBeGreaterThan(1)
    const [newest, other] = summaries
    expect((await client.getMessage(id, 'INBOX', newest!.uid)).subject).toBe(newest!.subject)
    expect(await client.setFlagsBatch(id, 'INBOX', [newest!.uid], ['Seen', 'Flagged'])).toBeNull()
    expect((await client.searchMessages(id, newest!.subject)).map((found) => found.uid)).toContain(newest!.uid)
    expect(await client.moveMessage(id, 'INBOX', other!.uid, 'Trash')).toBeNull()
    expect((await client.getMessages(id, 'Trash', 10)).map((moved) => moved.subject)).toContain(other!.subject)
  })

  it("rejects with the command's error text and removes the account", async () => {
    await expect(client.getMessages('no-such-account', 'INBOX')).rejects.toBe('account not found')
    expect(await client.removeAccount(id)).toBeNull()
    expect((await client.listAccounts()).map((account) => account.id)).not.toContain(id)
  })
})
