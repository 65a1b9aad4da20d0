// The shared label list against the simulated server: read from and stored to
// the "MessageTags" preference, edited locally, and set on messages.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { DEFAULT_LABELS } from '../services/mail/list/labels'
import { USER, useSignedInSimulator } from '../testing/signedInSimulator'
import { useLabels } from './useLabels'

const { sim, signIn, requests } = useSignedInSimulator()

const TAG = (flag: string, fields: string) => `<subKey key="${flag}">${fields}</subKey>`
const tags = (...entries: string[]) => `<MessageTags>${entries.join('')}</MessageTags>`
const brief = () => useLabels().labels.value.map(({ flag, title, color, editable }) => `${flag} ${title} ${color}${editable ? ' editable' : ''}`)

const DEFAULTS_BRIEF = [
  '$Label1 Important #DC2626',
  '$Label2 Work #EA580C',
  '$Label3 Personal #16A34A',
  '$Label4 To Do #2563EB',
  '$Label5 Later #7C3AED',
]

beforeEach(() => {
  const { labels, loaded } = useLabels()
  labels.value = []
  loaded.value = false
})

describe('loading the labels', () => {
  it("renames a built-in label, keeps its colour when the entry names none, and appends the user's own in flag order", async () => {
    await signIn({
      prefs: {
        MessageTags: tags(
          TAG('$CustomLabel2', '<subKey key="color">#0d9</subKey><subKey key="title">Family</subKey>'),
          TAG('$Label2', '<subKey key="title">Clients</subKey>'),
          TAG('$CustomLabel1', '<subKey key="title">Tax</subKey>'),
          TAG('null', '<subKey key="title">broken</subKey>'),
        ),
      },
    })
    await useLabels().loadLabels()

    expect(requests()).toEqual(['<prefsRead name="MessageTags"/>'])
    expect(brief()).toEqual([
      DEFAULTS_BRIEF[0],
      '$Label2 Clients #EA580C',
      ...DEFAULTS_BRIEF.slice(2),
      '$CustomLabel1 Tax #4B5563 editable',
      '$CustomLabel2 Family #00DD99 editable',
    ])
    expect(useLabels().loaded.value).toBe(true)
  })

  it.each([
    ['the account has no label preference', undefined],
    ['the preference is empty', '<MessageTags/>'],
  ])('answers the built-in labels when %s', async (_, MessageTags) => {
    await signIn({ prefs: MessageTags ? { MessageTags } : {} })
    await useLabels().loadLabels()
    expect(brief()).toEqual(DEFAULTS_BRIEF)
    expect(useLabels().loaded.value).toBe(true)
  })

  it('falls back to the built-in labels when the read fails', async () => {
    await signIn({ prefs: { MessageTags: tags(TAG('$CustomLabel1', '<subKey key="title">Tax</subKey>')) } })
    sim.configure({ requestFaults: [{ request: 'prefsRead', errorText: 'Service unavailable' }] })
    useLabels().labels.value = [{ flag: '$Stale', title: 'stale', color: '#000000', editable: true }]

    await expect(useLabels().loadLabels()).resolves.toHaveLength(5)
    expect(brief()).toEqual(DEFAULTS_BRIEF)
    expect(useLabels().loaded.value).toBe(true)
  })
})

describe('finding the label preference in the forms servers answer it', () => {
  const entries = [{ _tagName: 'subKey', key: '$CustomLabel1', _children: [{ _tagName: 'subKey', key: 'title', _text: 'Tax' }] }]

  it.each([
    ['on its own', [{ _tagName: 'MessageTags', _children: entries }]],
    [
      'inside the preference list',
      [
        {
          _tagName: 'prefs',
          _children: [
            { _tagName: 'Other', _text: 'x' },
            { _tagName: 'MessageTags', _children: entries },
          ],
        },
      ],
    ],
    ['as the entries of the preference list', [{ _tagName: 'prefs', _children: entries }]],
    ['as bare entries', entries],
  ])('reads it %s', async (_, data) => {
    const client = await signIn()
    vi.spyOn(client, 'request').mockResolvedValueOnce({ id: 'req_9', data })
    await useLabels().loadLabels()
    expect(brief()).toEqual([...DEFAULTS_BRIEF, '$CustomLabel1 Tax #4B5563 editable'])
  })
})

describe('saving the labels', () => {
  it("stores only the user's own labels, escaped, and reads them back the same", async () => {
    await signIn()
    const { addLabel, updateLabel, saveLabels, loadLabels } = useLabels()
    await loadLabels()
    updateLabel('$Label1', { title: 'Urgent' })
    const label = addLabel()
    updateLabel(label.flag, { title: "Bo's <team>", color: '#DB2777' })
    sim.clearLog()

    await expect(saveLabels()).resolves.toBe(true)
    expect(requests()).toEqual([
      '<prefsStore><MessageTags><subKey key="$CustomLabel1"><subKey key="color">#DB2777</subKey><subKey key="title">Bo&apos;s &lt;team&gt;</subKey></subKey></MessageTags></prefsStore>',
    ])
    await loadLabels()
    expect(brief()).toEqual([...DEFAULTS_BRIEF, "$CustomLabel1 Bo's <team> #DB2777 editable"])
  })

  it('stores an empty preference when no label of the user is left', async () => {
    await signIn({ prefs: { MessageTags: tags(TAG('$CustomLabel1', '<subKey key="title">Tax</subKey>')) } })
    const { loadLabels, removeLabel, saveLabels } = useLabels()
    await loadLabels()
    expect(removeLabel('$CustomLabel1')).toBe(true)
    sim.clearLog()

    await expect(saveLabels()).resolves.toBe(true)
    expect(requests()).toEqual(['<prefsStore><MessageTags/></prefsStore>'])
    await loadLabels()
    expect(brief()).toEqual(DEFAULTS_BRIEF)
  })

  it('refuses a save while one runs, and answers false when the server refuses', async () => {
    await signIn()
    const { saveLabels, saving } = useLabels()
    sim.configure({ requestFaults: [{ request: 'prefsStore', errorText: 'Quota exceeded' }] })

    const first = saveLabels()
    expect(saving.value).toBe(true)
    await expect(saveLabels()).resolves.toBe(false)
    await expect(first).resolves.toBe(false)
    expect(saving.value).toBe(false)
    expect(requests()).toHaveLength(1)
  })
})

describe('editing the label list', () => {
  beforeEach(() => {
    useLabels().labels.value = DEFAULT_LABELS.map(({ flag, name, color }) => ({ flag, title: name, color, editable: false }))
  })

  it('gives a new label the smallest custom flag no label uses', () => {
    const { labels, addLabel } = useLabels()
    labels.value.push(
      { flag: '$CustomLabel1', title: 'a', color: '#000000', editable: true },
      { flag: '$CustomLabel3', title: 'c', color: '#000000', editable: true },
    )
    expect(addLabel()).toEqual({ flag: '$CustomLabel2', title: '', color: '#4B5563', editable: true })
    expect(addLabel().flag).toBe('$CustomLabel4')
  })

  it('never removes a built-in label', () => {
    const { labels, removeLabel } = useLabels()
    expect(removeLabel('$Label1')).toBe(false)
    expect(removeLabel('$Nothing')).toBe(false)
    expect(labels.value).toHaveLength(5)
  })

  it.each([
    ['to a flag another label has', '$Label3'],
    ['to an empty flag', ' '],
  ])('refuses to rename an own label %s, and changes nothing else either', (_, flag) => {
    const { labels, addLabel, updateLabel } = useLabels()
    addLabel()
    expect(updateLabel('$CustomLabel1', { flag, title: 'Renamed', color: '#DB2777' })).toBe(false)
    expect(labels.value[5]).toEqual({ flag: '$CustomLabel1', title: '', color: '#4B5563', editable: true })
  })

  it("renames an own label's flag, but never a built-in one's", () => {
    const { addLabel, updateLabel, getLabelByFlag } = useLabels()
    addLabel()
    expect(updateLabel('$CustomLabel1', { flag: '$Project', title: 'Project' })).toBe(true)
    expect(getLabelByFlag('$Project')).toMatchObject({ title: 'Project', editable: true })
    expect(updateLabel('$Label1', { flag: '$Other' })).toBe(false)
    expect(updateLabel('$Label1', { title: 'Urgent', color: '#000000' })).toBe(true)
    expect(getLabelByFlag('$Label1')).toEqual({ flag: '$Label1', title: 'Urgent', color: '#000000', editable: false })
  })

  it('finds the labels of a flag list in list order', () => {
    const { getLabelsForFlags } = useLabels()
    expect(getLabelsForFlags(['$Label4', 'Seen', '$Label2']).map((label) => label.flag)).toEqual(['$Label2', '$Label4'])
  })
})

describe('labelling and starring a message', () => {
  const inbox = () => sim.mailbox(USER, 'INBOX')!.messages[0]!.flags

  it('sets and clears a label and the star with one-UID marks', async () => {
    await signIn({ mailboxes: { INBOX: [{ uid: 7, flags: ['Seen'] }] } })
    const { toggleMessageLabel, setMessageFlagged } = useLabels()

    await expect(toggleMessageLabel('INBOX', '7', '$Label2', false)).resolves.toBe(true)
    await expect(setMessageFlagged('INBOX', '7', true)).resolves.toBe(true)
    expect(inbox()).toEqual(['Seen', '$Label2', 'Flagged'])
    await expect(toggleMessageLabel('INBOX', '7', '$Label2', true)).resolves.toBe(true)
    await expect(setMessageFlagged('INBOX', '7', false)).resolves.toBe(true)
    expect(inbox()).toEqual(['Seen'])

    expect(requests().filter((request) => request.startsWith('<messageMark'))).toEqual([
      '<messageMark folder="INBOX-MM-1" flags="$Label2"><UID>7</UID></messageMark>',
      '<messageMark folder="INBOX-MM-1" flags="Flagged"><UID>7</UID></messageMark>',
      '<messageMark folder="INBOX-MM-1" flags="$Label2" mode="delete"><UID>7</UID></messageMark>',
      '<messageMark folder="INBOX-MM-1" flags="Unflagged"><UID>7</UID></messageMark>',
    ])
  })

  it.each([
    ['the mark is refused', { request: 'messageMark', errorText: 'Mailbox is read-only' }],
    ['the mailbox cannot be opened', { request: 'folderOpen', errorText: 'Mailbox is locked' }],
  ])('answers false when %s, and true on the next try', async (_, fault) => {
    await signIn({ mailboxes: { INBOX: [{ uid: 7 }], Work: [{ uid: 7 }] } })
    const { toggleMessageLabel, setMessageFlagged } = useLabels()
    for (const mark of [() => toggleMessageLabel('INBOX', '7', '$Label1', false), () => setMessageFlagged('Work', '7', true)]) {
      sim.configure({ requestFaults: [fault] })
      await expect(mark()).resolves.toBe(false)
      await expect(mark()).resolves.toBe(true)
    }
    expect(inbox()).toEqual(['$Label1'])
    expect(sim.mailbox(USER, 'Work')!.messages[0]!.flags).toEqual(['Flagged'])
  })
})
