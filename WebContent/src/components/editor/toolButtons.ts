// A toolbar button: its action on the editor and, for toggles, whether it is on.
import type { Editor } from '@tiptap/vue-3'
import type { Component } from 'vue'

export interface ToolButton {
  id: string
  key: string
  icon: Component
  run: (editor: Editor) => unknown
  active?: (editor: Editor) => boolean
}

export function toolButtonClass(active: boolean): string {
  return active ? 'bg-blue-100 text-blue-700 dark:bg-blue-900 dark:text-blue-200' : 'hover:bg-gray-100 dark:hover:bg-gray-700'
}
