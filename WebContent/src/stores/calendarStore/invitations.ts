// The event invitations, updates and replies found in the INBOX, offered by the
// calendar pop-up until they are answered or dismissed.
import { ref, type Ref } from 'vue'
import {
  answerEventRequest,
  createInboxWatch,
  DEFAULT_CALENDAR,
  offeredRequest,
  type OfferedRequest,
  type Partstat,
} from '../../services/groupware/calendar'
import type { ICalendarRequest } from '../../services/mail/list'

/** An event invitation, update or reply found in the INBOX, with what its pop-up shows. */
export interface CalendarNotification extends OfferedRequest {
  dtEnd?: string
  location?: string
  attachmentParts?: ICalendarRequest['attachmentParts']
  request: ICalendarRequest
}

/** The invitations; an answer files into the first own selected calendar, then `reload`s the events. */
export function useCalendarInvitations(selectedCalendars: Ref<string[]>, reload: () => Promise<unknown>) {
  const calendarNotifications = ref<CalendarNotification[]>([])
  const dismissedCalNotificationUids = ref<Set<string>>(new Set())

  const inboxWatch = createInboxWatch('INBOX-CSCAN-', 'vevent', (result) => {
    if (calendarNotifications.value.some((entry) => entry.iCalUid === result.iCalUid)) return
    const request = result.request
    calendarNotifications.value = [
      ...calendarNotifications.value,
      { ...offeredRequest(result), dtEnd: request.dtEnd, location: request.location, attachmentParts: request.attachmentParts, request },
    ]
  })

  /** Starts the watch, or binds it to a new session and scans what came meanwhile. */
  function initCalendarInboxWatch(): void {
    inboxWatch.start()
  }

  /** Answers an invitation; a failure propagates with the server's text so the pop-up can show it. */
  async function handleCalendarNotificationResponse(notification: CalendarNotification, partstat: Partstat): Promise<void> {
    if (notification.forged) {
      dismissCalendarNotification(notification.iCalUid)
      return
    }
    const calendar = selectedCalendars.value.find((path) => !path.startsWith('~')) ?? DEFAULT_CALENDAR
    await answerEventRequest({ calendarMailbox: calendar, partstat, request: notification.request, emailUids: notification.allEmailUids })
    calendarNotifications.value = calendarNotifications.value.filter((entry) => entry.iCalUid !== notification.iCalUid)
    dismissedCalNotificationUids.value.delete(notification.iCalUid)
    inboxWatch.forget(notification.iCalUid)
    await reload()
  }

  function dismissCalendarNotification(iCalUid: string): void {
    calendarNotifications.value = calendarNotifications.value.filter((entry) => entry.iCalUid !== iCalUid)
    dismissedCalNotificationUids.value = new Set([...dismissedCalNotificationUids.value, iCalUid])
  }

  function reset(): void {
    inboxWatch.reset()
    calendarNotifications.value = []
    dismissedCalNotificationUids.value = new Set()
  }

  return {
    calendarNotifications,
    dismissedCalNotificationUids,
    initCalendarInboxWatch,
    handleCalendarNotificationResponse,
    dismissCalendarNotification,
    reset,
  }
}
