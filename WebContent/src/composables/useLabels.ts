// The label list every view shares: the built-in labels, renamed or recoloured
// by the account preference "MessageTags", followed by the user's own labels.
// Edits stay local until saved; a save writes the user's labels back.
import { ref } from 'vue'
import { buildMessageTagsXml, parseMessageTagsXml, type TagEntry } from '../services/core/engine/tags'
import {
  DEFAULT_LABEL_COLOR,
  defaultEditableLabels,
  labelsForFlags,
  setMessageFlagged,
  toggleMessageLabel,
  toMessageLabel,
  type EditableLabel,
} from '../services/mail/list/labels'
import { getTARNELClient, type TARNELElement } from '../services/core/tarnel'

const labels = ref<EditableLabel[]>(defaultEditableLabels())
const loaded = ref(false)
const saving = ref(false)

const PREFERENCE = 'MessageTags'

/** The "MessageTags" element in a prefsRead answer, in any of the forms servers answer it. */
function findTagElement(data: TARNELElement[]): TARNELElement | null {
  const direct = data.find((element) => element._tagName === PREFERENCE)
  if (direct) return direct
  const prefs = data.find((element) => element._tagName === 'prefs' && element._children?.length)
  if (prefs) {
    const children = prefs._children!
    const child = children.find((element) => element._tagName === PREFERENCE)
    if (child) return child
    if (children[0]!._tagName === 'subKey') return { _tagName: PREFERENCE, _children: children }
    return null
  }
  if (data[0]?._tagName === 'subKey') return { _tagName: PREFERENCE, _children: data }
  return null
}

function labelsFromTags(entries: Record<string, TagEntry>): EditableLabel[] {
  const remaining = new Map(Object.entries(entries))
  const list = defaultEditableLabels().map((label) => {
    const entry = remaining.get(label.flag)
    if (!entry) return label
    remaining.delete(label.flag)
    return { ...label, title: entry.title || label.title, color: entry.color || label.color }
  })
  for (const [flag, entry] of remaining) {
    if (flag === '' || flag === 'null') continue
    list.push({ flag, title: entry.title ?? '', color: entry.color ?? DEFAULT_LABEL_COLOR, editable: true })
  }
  return list
}

async function loadLabels(): Promise<EditableLabel[]> {
  try {
    const { data } = await getTARNELClient().request('prefsRead', { name: PREFERENCE })
    const element = findTagElement(data)
    const entries = element ? parseMessageTagsXml(element) : {}
    labels.value = labelsFromTags(entries)
  } catch {
    labels.value = defaultEditableLabels()
  }
  loaded.value = true
  return labels.value
}

async function saveLabels(): Promise<boolean> {
  if (saving.value) return false
  saving.value = true
  try {
    const xml = buildMessageTagsXml(labels.value)
    await getTARNELClient().request('prefsStore', { body: xml || `<${PREFERENCE}/>` })
    return true
  } catch {
    return false
  } finally {
    saving.value = false
  }
}

/** Appends a new, untitled label under the first free "$CustomLabel" flag (not saved). */
function addLabel(): EditableLabel {
  const used = new Set(labels.value.map((label) => label.flag))
  let number = 1
  while (used.has('$CustomLabel' + number)) number += 1
  const label: EditableLabel = { flag: '$CustomLabel' + number, title: '', color: DEFAULT_LABEL_COLOR, editable: true }
  labels.value.push(label)
  return label
}

function removeLabel(flag: string): boolean {
  const index = labels.value.findIndex((label) => label.flag === flag && label.editable)
  if (index < 0) return false
  labels.value.splice(index, 1)
  return true
}

/**
 * Changes a label's title and colour, and the flag of a user's own label. A flag
 * that another label has, or an empty one (a label without a flag is never
 * stored), changes nothing at all.
 */
function updateLabel(flag: string, changes: Partial<Pick<EditableLabel, 'title' | 'color' | 'flag'>>): boolean {
  const label = labels.value.find((candidate) => candidate.flag === flag)
  if (!label) return false
  const newFlag = changes.flag
  if (newFlag !== undefined && newFlag !== label.flag) {
    if (!label.editable || newFlag.trim() === '') return false
    if (labels.value.some((other) => other.flag === newFlag)) return false
    label.flag = newFlag
  }
  if (changes.title !== undefined) label.title = changes.title
  if (changes.color !== undefined) label.color = changes.color
  return true
}

function getLabelByFlag(flag: string): EditableLabel | undefined {
  return labels.value.find((label) => label.flag === flag)
}

function getLabelsForFlags(flags: readonly string[]): EditableLabel[] {
  const set = new Set(flags)
  return labels.value.filter((label) => set.has(label.flag))
}

export function useLabels() {
  return {
    labels,
    loaded,
    saving,
    loadLabels,
    saveLabels,
    addLabel,
    removeLabel,
    updateLabel,
    toggleMessageLabel,
    setMessageFlagged,
    getLabelByFlag,
    getLabelsForFlags,
    toMessageLabel,
    labelsForFlags,
  }
}
