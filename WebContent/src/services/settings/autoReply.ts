// The vacation auto-reply and the mail forwarding: each edited as one form and
// written as its fixed list of preferences, in this order.
import type { Prefs } from '../core/prefs'
import { isChecked, switchValue } from './preferenceSections'

export interface VacationForm {
  enabled: boolean
  message: string
  hasStart: boolean
  start: string
  hasEnd: boolean
  end: string
  notify: boolean
  notifyAddresses: string
}

export interface ForwardingForm {
  redirectAll: boolean
  redirectTo: string
  keepCopy: boolean
  onlyHuman: boolean
}

function text(prefs: Prefs | null, key: string): string {
  const value = prefs?.[key]
  return typeof value === 'string' ? value : ''
}

export function vacationForm(prefs: Prefs | null): VacationForm {
  return {
    enabled: isChecked(text(prefs, 'FakeVacationMessage')),
    message: text(prefs, 'VacationMessageText'),
    hasStart: isChecked(text(prefs, 'FakeStartDate')),
    start: text(prefs, 'vacation_starts'),
    hasEnd: isChecked(text(prefs, 'FakeEndDate')),
    end: text(prefs, 'vacation_ends'),
    notify: isChecked(text(prefs, 'FakeVacationNotify')),
    notifyAddresses: text(prefs, 'VacationNotifyText'),
  }
}

export function vacationPrefs(form: VacationForm): [string, string][] {
  return [
    ['FakeVacationMessage', switchValue(form.enabled)],
    ['VacationMessageText', form.message],
    ['FakeStartDate', switchValue(form.hasStart)],
    ['vacation_starts', form.start],
    ['FakeEndDate', switchValue(form.hasEnd)],
    ['vacation_ends', form.end],
    ['FakeVacationNotify', switchValue(form.notify)],
    ['VacationNotifyText', form.notifyAddresses],
  ]
}

export function forwardingForm(prefs: Prefs | null): ForwardingForm {
  const keepACopy = text(prefs, 'keepACopy')
  return {
    redirectAll: isChecked(text(prefs, 'redirectAll')),
    redirectTo: text(prefs, 'RedirectTo'),
    // Keeping a copy is what the form offers until the user says otherwise.
    keepCopy: keepACopy === '' || isChecked(keepACopy),
    onlyHuman: isChecked(text(prefs, 'isHuman')),
  }
}

export function forwardingPrefs(form: ForwardingForm): [string, string][] {
  return [
    ['redirectAll', switchValue(form.redirectAll)],
    ['RedirectTo', form.redirectTo],
    ['keepACopy', switchValue(form.keepCopy)],
    ['isHuman', switchValue(form.onlyHuman)],
  ]
}
