// Two loads of the mailbox list at once (the layout and the mail view both start one): the one
// started last decides the list, whichever answer comes first.
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, expect, it, vi } from 'vitest'
import type { MailboxNode } from '../services/mail/mailboxes'

const answers: { resolve: (tree: MailboxNode[]) => void; reject: (error: Error) => void }[] = []
vi.mock('../services/mail/mailboxes', async (original) => ({
  ...(await original<typeof import('../services/mail/mailboxes')>()),
  loadMailboxTree: () => new Promise<MailboxNode[]>((resolve, reject) => answers.push({ resolve, reject })),
}))

const { useMailStore } = await import('./mail')

const tree = (path: string): MailboxNode[] => [{ path, name: path, type: 'folder', messages: 0, unseen: 0, mailboxClass: '', children: [] }]

beforeEach(() => {
  setActivePinia(createPinia())
  answers.length = 0
})

it.each([
  ['the later answer comes first', [1, 0]],
  ['the earlier answer comes first', [0, 1]],
])('keeps the last load when %s', async (_, order) => {
  const mail = useMailStore()
  const loads = [mail.loadMailboxes(), mail.loadMailboxes()]
  const trees = [tree('Before'), tree('After')]
  for (const index of order) answers[index]!.resolve(trees[index]!)
  await Promise.all(loads)
  expect(mail.mailboxes.map((node) => node.path)).toEqual(['After'])
})

it('lets only the last load report its failure', async () => {
  const mail = useMailStore()
  const loads = [mail.loadMailboxes(), mail.loadMailboxes()]
  answers[0]!.reject(new Error('stale failure'))
  answers[1]!.resolve(tree('INBOX'))
  await Promise.all(loads)
  expect(mail.error).toBeNull()
  expect(mail.mailboxes.map((node) => node.path)).toEqual(['INBOX'])
})
