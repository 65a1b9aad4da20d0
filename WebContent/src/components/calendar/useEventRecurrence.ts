// The editor's repeat choice: none, a frequency, or (new events only) a
// birthday, which makes the event all-day and yearly without end under the
// person's name. The stored rule is published whole unless the user changed
// the repeat settings.
import { computed, ref, watch, type Ref } from 'vue'
import { $t } from '../../i18n'
import { formFromRecurrence, weekdayCode, type CalendarEvent, type RecurrenceData } from '../../services/groupware/calendar'
import { fieldsToDate, type EventForm } from './eventForm'

export function useEventRecurrence(form: Ref<EventForm>) {
  const birthday = ref(false)
  const birthdayName = ref('')
  const storedRule = ref<RecurrenceData | undefined>(undefined)

  const repeatChoice = computed({
    get: () => (birthday.value ? 'BIRTHDAY' : form.value.recurrence.repeat ? form.value.recurrence.frequency : 'NONE'),
    set: (choice: string) => chooseRepeat(choice),
  })

  function chooseRepeat(choice: string): void {
    birthday.value = choice === 'BIRTHDAY'
    const recurrence = form.value.recurrence
    if (birthday.value) {
      form.value.allDay = true
      Object.assign(recurrence, { repeat: true, frequency: 'YEARLY', end: 'never', interval: 1 })
      return
    }
    recurrence.repeat = choice !== 'NONE'
    if (!recurrence.repeat) return
    recurrence.frequency = choice as typeof recurrence.frequency
    if (choice === 'WEEKLY' && recurrence.byDay.length === 0 && form.value.startDate) {
      recurrence.byDay = [weekdayCode(fieldsToDate(form.value.startDate, '12:00'))]
    }
  }

  watch(birthdayName, (name) => {
    if (birthday.value) form.value.title = $t('calendar.birthdayOf', name)
  })

  /** The whole rule of the stored event, shown in the form. */
  function takeStored(rule: RecurrenceData): void {
    storedRule.value = rule
    form.value.recurrence = formFromRecurrence(rule)
  }

  /** The rule to publish: the stored one, whole, unless the user changed the repeat settings. */
  function ruleToPublish(event: Omit<CalendarEvent, 'uid'>): RecurrenceData | undefined {
    if (!storedRule.value || !event.recurrence) return event.recurrence
    const unchanged = JSON.stringify(formFromRecurrence(storedRule.value)) === JSON.stringify(form.value.recurrence)
    return unchanged ? storedRule.value : event.recurrence
  }

  return { birthday, birthdayName, repeatChoice, takeStored, ruleToPublish }
}
