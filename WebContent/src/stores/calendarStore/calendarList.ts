// The calendars of the calendar store: the list with the shared ones grouped
// by owner, their colours, which of them are shown, and the account
// preference that remembers colours and selection.
import { ref } from 'vue'
import {
  CALENDAR_COLORS,
  CALENDAR_TEXT_COLORS,
  calendarLeaves,
  colorIndexFor,
  createCalendarMailbox,
  DEFAULT_CALENDAR,
  isColorIndex,
  listCalendars,
  loadCalendarPrefs,
  removeCalendarMailbox,
  renameCalendarMailbox,
  saveCalendarPrefs,
  type CalendarFolder,
} from '../../services/groupware/calendar'

/**
 * The calendar list; `reload` shows the events of the selection again, `listed`
 * runs after every listing (the invitation watch starts there).
 */
export function useCalendarList(reload: () => Promise<unknown>, listed: () => void) {
  const availableCalendars = ref<CalendarFolder[]>([])
  const selectedCalendars = ref<string[]>([DEFAULT_CALENDAR])
  const colorIndexes = new Map<string, number>()

  function listedPaths(): string[] {
    return calendarLeaves(availableCalendars.value).map((folder) => folder.path)
  }

  function getCalendarColorIndex(path: string): number {
    return colorIndexFor(path, colorIndexes, listedPaths())
  }

  function getCalendarColor(path: string): string {
    return CALENDAR_COLORS[getCalendarColorIndex(path)]!
  }

  function getCalendarTextColor(path: string): string {
    return CALENDAR_TEXT_COLORS[colorIndexes.get(path) ?? 0] ?? CALENDAR_TEXT_COLORS[0]
  }

  function getAvailableColors(): { color: string; textColor: string }[] {
    return CALENDAR_COLORS.map((color, index) => ({ color, textColor: CALENDAR_TEXT_COLORS[index]! }))
  }

  function prefEntries() {
    return availableCalendars.value
      .filter((folder) => !folder.isSharedRoot)
      .map((folder) => ({ path: folder.path, color: colorIndexes.get(folder.path) ?? 0, selected: selectedCalendars.value.includes(folder.path) }))
  }

  function savePrefs(): Promise<void> {
    return saveCalendarPrefs(prefEntries()).catch(() => undefined)
  }

  async function loadCalendars(): Promise<void> {
    try {
      availableCalendars.value = await listCalendars()
      const prefs = await loadCalendarPrefs().catch(() => null)
      if (prefs) for (const [path, index] of prefs.colors) colorIndexes.set(path, index)
      if (prefs && prefs.selected.length) selectedCalendars.value = prefs.selected
      else if (selectedCalendars.value.length === 1 && selectedCalendars.value[0] === DEFAULT_CALENDAR) {
        selectedCalendars.value = listedPaths()
      }
      for (const path of listedPaths()) getCalendarColorIndex(path)
      listed()
    } catch {
      // the calendar list stays as it was; the next load tries again
    }
  }

  async function toggleCalendar(path: string): Promise<void> {
    selectedCalendars.value = selectedCalendars.value.includes(path)
      ? selectedCalendars.value.filter((selected) => selected !== path)
      : [...selectedCalendars.value, path]
    await savePrefs()
    await reload()
  }

  async function setCalendarColor(path: string, index: number): Promise<void> {
    if (!isColorIndex(index)) return
    colorIndexes.set(path, index)
    await savePrefs()
    await reload()
  }

  async function createCalendar(path: string): Promise<void> {
    await createCalendarMailbox(path)
    await loadCalendars()
    if (!selectedCalendars.value.includes(path)) selectedCalendars.value = [...selectedCalendars.value, path]
    await savePrefs()
    await reload()
  }

  async function deleteCalendar(path: string, withChildren = false): Promise<void> {
    await removeCalendarMailbox(path, withChildren)
    await loadCalendars()
    colorIndexes.delete(path)
    selectedCalendars.value = selectedCalendars.value.filter((selected) => selected !== path)
    await savePrefs()
    await reload()
  }

  async function renameCalendar(path: string, newName: string): Promise<void> {
    const slash = path.lastIndexOf('/')
    const newPath = slash >= 0 ? path.slice(0, slash + 1) + newName : newName
    await renameCalendarMailbox(path, newPath)
    // The stored preferences still name the old path: read the list first, then carry the
    // calendar's colour and selection over to its new path and store that.
    await loadCalendars()
    const color = colorIndexes.get(path)
    colorIndexes.delete(path)
    if (color !== undefined) colorIndexes.set(newPath, color)
    selectedCalendars.value = selectedCalendars.value.map((selected) => (selected === path ? newPath : selected))
    await savePrefs()
    await reload()
  }

  function reset(): void {
    colorIndexes.clear()
    availableCalendars.value = []
    selectedCalendars.value = [DEFAULT_CALENDAR]
  }

  return {
    availableCalendars,
    selectedCalendars,
    getCalendarColorIndex,
    getCalendarColor,
    getCalendarTextColor,
    getAvailableColors,
    loadCalendars,
    toggleCalendar,
    setCalendarColor,
    createCalendar,
    deleteCalendar,
    renameCalendar,
    isDefaultCalendar: (path: string) => path === DEFAULT_CALENDAR,
    isSharedCalendar: (path: string) => path.startsWith('~'),
    reset,
  }
}
