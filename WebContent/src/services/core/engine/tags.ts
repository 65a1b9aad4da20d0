// The engine's reading and writing of the "MessageTags" preference: label
// flags with their titles and colours.
import type { TARNELElement } from '../tarnel'
import { getEngine } from './engine'

export interface TagEntry {
  color?: string
  title?: string
}

/** The labels of a "MessageTags" element, by flag. */
export function parseMessageTagsXml(element: TARNELElement): Record<string, TagEntry> {
  return JSON.parse(getEngine().parseMessageTagsXml(JSON.stringify(element))) as Record<string, TagEntry>
}

/** The prefsStore body that stores the labels. */
export function buildMessageTagsXml(labels: readonly unknown[]): string {
  return getEngine().buildMessageTagsXml(JSON.stringify(labels))
}
