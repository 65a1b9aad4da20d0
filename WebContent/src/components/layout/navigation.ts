// The application's navigation entries, in sidebar order.
import { Calendar, FolderOpen, Mail, MessageCircle, SquareCheckBig, StickyNote, Users } from 'lucide-vue-next'
import type { Component } from 'vue'

export interface NavEntry {
  key: string
  icon: Component
  route: string
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { key: 'nav.mail', icon: Mail, route: '/' },
  { key: 'nav.chat', icon: MessageCircle, route: '/chat' },
  { key: 'nav.calendar', icon: Calendar, route: '/calendar' },
  { key: 'nav.contacts', icon: Users, route: '/contacts' },
  { key: 'nav.files', icon: FolderOpen, route: '/files' },
  { key: 'nav.notes', icon: StickyNote, route: '/notes' },
  { key: 'nav.tasks', icon: SquareCheckBig, route: '/tasks' },
]

/** The mail view's "/" matches only itself; every other entry matches its sub-paths too. */
export function routeMatches(route: string, path: string): boolean {
  return route === '/' ? path === '/' : path.startsWith(route)
}
