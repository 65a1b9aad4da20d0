// The settings page's sections in navigation order, and for the sections that
// edit account preferences, every key with its control, choices and fallback.
// The page writes what the user picks with the settings store; values are
// always texts, switches "YES" or "NO".
import { $t, SUPPORTED_LOCALES } from '../../i18n'

export type SectionId =
  | 'general'
  | 'password'
  | 'mail'
  | 'compose'
  | 'trash'
  | 'labels'
  | 'signatures'
  | 'vacation'
  | 'rules'
  | 'securemail'
  | 'calendar'
  | 'meetings'
  | 'contacts'
  | 'chat'
  | 'files'
  | 'dialer'
  | 'sounds'
  | 'layout'
  | 'notifications'
  | 'cache'
  | 'accessrights'
  | 'desktop'
  | 'externalaccounts'

export interface SettingsSection {
  id: SectionId
  /** Key of the navigation label; a section without one shows `label` as it is. */
  labelKey?: string
  label?: string
  desktopOnly?: boolean
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  { id: 'general', labelKey: 'settings.general' },
  { id: 'password', labelKey: 'settings.navPassword' },
  { id: 'mail', labelKey: 'settings.navMail' },
  { id: 'compose', labelKey: 'settings.navCompose' },
  { id: 'trash', labelKey: 'settings.navTrashJunk' },
  { id: 'labels', labelKey: 'settings.labels' },
  { id: 'signatures', labelKey: 'settings.signatures' },
  { id: 'vacation', labelKey: 'settings.navVacation' },
  { id: 'rules', labelKey: 'settings.navRulesFilters' },
  { id: 'securemail', labelKey: 'settings.navSecureMail' },
  { id: 'calendar', labelKey: 'settings.navCalendar' },
  { id: 'meetings', labelKey: 'settings.navMeetings' },
  { id: 'contacts', labelKey: 'settings.navContacts' },
  { id: 'chat', labelKey: 'settings.navChat' },
  { id: 'files', labelKey: 'settings.navFiles' },
  { id: 'dialer', labelKey: 'settings.navDialer' },
  { id: 'sounds', labelKey: 'settings.navSounds' },
  { id: 'layout', labelKey: 'settings.navLayout' },
  { id: 'notifications', labelKey: 'settings.navReminders' },
  { id: 'cache', labelKey: 'settings.offlineCache' },
  { id: 'accessrights', labelKey: 'settings.navAccessRights' },
  { id: 'desktop', labelKey: 'settings.navDesktopApp', desktopOnly: true },
  { id: 'externalaccounts', label: 'External Accounts', desktopOnly: true },
]

/** The sections a host shows: the desktop-only ones only in the desktop program. */
export function sectionsForHost(desktop: boolean): SettingsSection[] {
  return SETTINGS_SECTIONS.filter((section) => desktop || !section.desktopOnly)
}

export function sectionLabel(section: SettingsSection): string {
  return section.labelKey ? $t(section.labelKey) : (section.label ?? section.id)
}

export type ControlKind = 'checkbox' | 'select' | 'text' | 'number' | 'password' | 'textarea'

export interface Choice {
  value: string
  /** Key of the shown text, or the text itself when `label` is given. */
  labelKey?: string
  label?: string
}

export interface PreferenceField {
  key: string
  control: ControlKind
  labelKey: string
  hintKey?: string
  choices?: readonly Choice[] | (() => readonly Choice[])
  /** Shown when the preference is empty; "" when not given. */
  fallback?: string
  /** Blanks around the typed text are dropped before it is written. */
  trim?: boolean
  min?: number
  max?: number
  placeholderKey?: string
}

export interface PreferenceGroup {
  titleKey: string
  fields: readonly PreferenceField[]
}

export const YES = 'YES'
export const NO = 'NO'

export function isChecked(value: string): boolean {
  return value === YES
}

export function switchValue(checked: boolean): string {
  return checked ? YES : NO
}

/** The text a control shows: the preference's value, or the fallback when it is empty. */
export function shownValue(value: unknown, field: Pick<PreferenceField, 'fallback'>): string {
  const text = typeof value === 'string' ? value : ''
  return text === '' ? (field.fallback ?? '') : text
}

/** The text written for what the user typed or picked. */
export function writtenValue(typed: string, field: Pick<PreferenceField, 'trim'>): string {
  return field.trim ? typed.trim() : typed
}

export function choicesOf(field: PreferenceField): readonly Choice[] {
  const { choices } = field
  return typeof choices === 'function' ? choices() : (choices ?? [])
}

export function choiceLabel(choice: Choice): string {
  return choice.label ?? (choice.labelKey ? $t(choice.labelKey) : choice.value)
}

const keyed = (pairs: readonly (readonly [string, string])[]): Choice[] => pairs.map(([value, labelKey]) => ({ value, labelKey }))
const plain = (values: readonly string[]): Choice[] => values.map((value) => ({ value, label: value }))

function languageChoices(): Choice[] {
  return [
    { value: '', labelKey: 'settings.tzSystemDefault' },
    ...SUPPORTED_LOCALES.map((locale) => ({ value: locale.code, label: `${locale.name} (${locale.nativeName})` })),
  ]
}

const TIME_ZONES: readonly (readonly [string, string])[] = [
  ['Pacific/Honolulu', '(UTC-10:00) Hawaii'],
  ['America/Anchorage', '(UTC-09:00) Alaska'],
  ['America/Los_Angeles', '(UTC-08:00) Pacific Time (US & Canada)'],
  ['America/Denver', '(UTC-07:00) Mountain Time (US & Canada)'],
  ['America/Chicago', '(UTC-06:00) Central Time (US & Canada)'],
  ['America/New_York', '(UTC-05:00) Eastern Time (US & Canada)'],
  ['America/Halifax', '(UTC-04:00) Atlantic Time (Canada)'],
  ['America/Sao_Paulo', '(UTC-03:00) Brasilia'],
  ['Atlantic/Azores', '(UTC-01:00) Azores'],
  ['Europe/London', '(UTC+00:00) London, Dublin, Lisbon'],
  ['Europe/Paris', '(UTC+01:00) Paris, Berlin, Rome'],
  ['Europe/Vienna', '(UTC+01:00) Vienna, Prague, Budapest'],
  ['Europe/Helsinki', '(UTC+02:00) Helsinki, Kyiv, Athens'],
  ['Europe/Moscow', '(UTC+03:00) Moscow, St. Petersburg'],
  ['Asia/Dubai', '(UTC+04:00) Abu Dhabi, Dubai'],
  ['Asia/Karachi', '(UTC+05:00) Islamabad, Karachi'],
  ['Asia/Kolkata', '(UTC+05:30) Mumbai, Kolkata, New Delhi'],
  ['Asia/Dhaka', '(UTC+06:00) Dhaka'],
  ['Asia/Bangkok', '(UTC+07:00) Bangkok, Hanoi, Jakarta'],
  ['Asia/Shanghai', '(UTC+08:00) Beijing, Shanghai, Singapore'],
  ['Asia/Tokyo', '(UTC+09:00) Tokyo, Osaka, Seoul'],
  ['Australia/Sydney', '(UTC+10:00) Sydney, Melbourne'],
  ['Pacific/Auckland', '(UTC+12:00) Auckland, Wellington'],
]

const TIME_ZONE_CHOICES: Choice[] = [{ value: '', labelKey: 'settings.tzSystemDefault' }, ...TIME_ZONES.map(([value, label]) => ({ value, label }))]

const SECONDS_PER_SLOT = 30 * 60

/** A time of day in seconds since midnight, as the 12-hour clock shows it: "9:30 AM". */
export function clockLabel(seconds: number): string {
  const minutesOfDay = Math.floor(seconds / 60)
  const hour = Math.floor(minutesOfDay / 60)
  const minutes = minutesOfDay % 60
  const hour12 = hour % 12 === 0 ? 12 : hour % 12
  return `${hour12}:${String(minutes).padStart(2, '0')} ${hour < 12 ? 'AM' : 'PM'}`
}

/** Every half hour of the day, "0" to "84600". */
export const WORK_DAY_CHOICES: readonly Choice[] = Array.from({ length: 48 }, (_, slot) => ({
  value: String(slot * SECONDS_PER_SLOT),
  label: clockLabel(slot * SECONDS_PER_SLOT),
}))

const WEEK_DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']

const checkbox = (key: string, labelKey: string): PreferenceField => ({ key, control: 'checkbox', labelKey })
const text = (key: string, labelKey: string, extra: Partial<PreferenceField> = {}): PreferenceField => ({
  key,
  control: 'text',
  labelKey,
  fallback: '',
  ...extra,
})
const select = (key: string, labelKey: string, choices: PreferenceField['choices'], fallback: string): PreferenceField => ({
  key,
  control: 'select',
  labelKey,
  choices,
  fallback,
})

// Where two parts of the program fall back differently for the same key, the
// one that reads the preference decides, so the page shows what takes effect:
// SentBox "Sent Items" and JunkBox "Junk" as the mail folders read them, and a
// work day ending at 17:00 (61200) as the event editor reads it.
export const PREFERENCE_GROUPS: Readonly<Partial<Record<SectionId, readonly PreferenceGroup[]>>> = {
  general: [
    { titleKey: 'settings.accountInfo', fields: [text('RealName', 'settings.displayName')] },
    {
      titleKey: 'settings.regionalSettings',
      fields: [
        select('Language', 'settings.language', languageChoices, ''),
        select('TimeZone', 'settings.timezone', TIME_ZONE_CHOICES, ''),
        select(
          'AutoLogoutTimeout',
          'settings.autoLogout',
          keyed([
            ['0', 'settings.autoLogoutNever'],
            ['300', 'settings.autoLogout5min'],
            ['600', 'settings.autoLogout10min'],
            ['1800', 'settings.autoLogout30min'],
            ['3600', 'settings.autoLogout1hr'],
            ['7200', 'settings.autoLogout2hr'],
            ['14400', 'settings.autoLogout4hr'],
          ]),
          '0',
        ),
      ],
    },
    {
      titleKey: 'settings.notifications',
      fields: [
        checkbox('ZelqEnableNotifications', 'settings.enableDesktopNotifications'),
        { key: 'ZelqNotificationTime', control: 'number', labelKey: 'settings.notificationDisplayTime', min: 1, max: 30, fallback: '5' },
      ],
    },
    {
      titleKey: 'settings.display',
      fields: [checkbox('ZelqStartFullscreen', 'settings.startFullscreen'), checkbox('ZelqShowDebugWindow', 'settings.showDebugWindow')],
    },
  ],
  mail: [
    {
      titleKey: 'settings.mailboxFolders',
      fields: [
        text('SentBox', 'settings.sentFolder', { fallback: 'Sent Items' }),
        text('DraftsBox', 'settings.draftsFolder', { fallback: 'Drafts' }),
        text('TrashBox', 'settings.trashFolder', { fallback: 'Trash' }),
        text('JunkBox', 'settings.junkFolder', { fallback: 'Junk' }),
      ],
    },
    {
      titleKey: 'settings.messageHandling',
      fields: [
        select(
          'DeleteMode',
          'settings.deleteMode',
          keyed([
            ['Langstroth', 'settings.moveToTrash'],
            ['Mark', 'settings.markAsDeleted'],
            ['Immediately', 'settings.deleteImmediately'],
          ]),
          'Langstroth',
        ),
        select(
          'MarkAsReadTimeout',
          'settings.markReadAfter',
          keyed([
            ['-1', 'settings.never'],
            ['0', 'settings.immediately'],
            ['1', 'settings.second1'],
            ['2', 'settings.seconds2'],
            ['5', 'settings.seconds5'],
            ['10', 'settings.seconds10'],
          ]),
          '0',
        ),
        select('FoldersPageSize', 'settings.messagesPerPage', plain(['25', '50', '100', '200']), '50'),
      ],
    },
    {
      titleKey: 'settings.displayOptions',
      fields: [
        checkbox('HideMessageImages', 'settings.blockExternalImages'),
        checkbox('AutoSelectMessage', 'settings.autoSelectFirst'),
        checkbox('ShowNumberOfMessagesMailbox', 'settings.showMessageCount'),
        checkbox('ExternalLink', 'settings.allowExternalLinks'),
        checkbox('MulticomposeMode', 'settings.allowMultipleCompose'),
      ],
    },
    {
      titleKey: 'settings.mailNotifications',
      fields: [
        checkbox('MailNotify', 'settings.notifyNewMail'),
        select(
          'SendMDNMode',
          'settings.readReceiptMode',
          keyed([
            ['Never', 'settings.neverSend'],
            ['Ask', 'settings.askEachTime'],
            ['Automatically', 'settings.sendAutomatically'],
          ]),
          'Never',
        ),
        checkbox('AutoNotifyWhenDelivered', 'settings.requestDeliveryNotification'),
        checkbox('AutoNotifyWhenRead', 'settings.requestReadNotification'),
        checkbox('RecentAddressesDataset', 'settings.saveRecentRecipients'),
      ],
    },
  ],
  compose: [
    {
      titleKey: 'settings.composeOptions',
      fields: [
        checkbox('UseHTMLCompose', 'settings.composeHtml'),
        checkbox('ForwardMessagesInline', 'settings.forwardInline'),
        checkbox('FakeReplyHeader', 'settings.useCustomReplyHeader'),
        text('ReplyHeader', 'settings.replyHeaderTemplate', { placeholderKey: 'settings.replyHeaderDefault', hintKey: 'settings.replyHeaderHint' }),
        select(
          'AutoSavePeriod',
          'settings.autoSaveDrafts',
          keyed([
            ['0', 'settings.never'],
            ['30', 'settings.seconds30'],
            ['60', 'settings.minute1'],
            ['120', 'settings.minutes2'],
            ['300', 'settings.minutes5'],
          ]),
          '60',
        ),
      ],
    },
    {
      titleKey: 'settings.defaultSignature',
      fields: [{ key: 'Signature', control: 'textarea', labelKey: 'settings.defaultSignatureDesc', fallback: '' }],
    },
  ],
  trash: [
    {
      titleKey: 'settings.trashSettings',
      fields: [
        select(
          'KeepTimeInTrash',
          'settings.keepTrash',
          keyed([
            ['0', 'settings.forever'],
            ['1', 'settings.day1'],
            ['7', 'settings.days7'],
            ['14', 'settings.days14'],
            ['30', 'settings.days30'],
            ['60', 'settings.days60'],
            ['90', 'settings.days90'],
            ['180', 'settings.days180'],
            ['365', 'settings.year1'],
          ]),
          '0',
        ),
        checkbox('EmptyTrash', 'settings.emptyTrashOnLogout'),
      ],
    },
    { titleKey: 'settings.junkSettings', fields: [checkbox('EmptyJunk', 'settings.emptyJunkOnLogout')] },
    {
      titleKey: 'settings.tempFiles',
      fields: [
        select(
          'EmptyTempFiles',
          'settings.removeTempFiles',
          keyed([
            ['0', 'settings.never'],
            ['1', 'settings.day1'],
            ['7', 'settings.days7'],
            ['30', 'settings.days30'],
          ]),
          '0',
        ),
      ],
    },
  ],
  securemail: [
    {
      titleKey: 'settings.secureMail',
      fields: [checkbox('SendMailSigned', 'settings.signOutgoing'), checkbox('SendMailEncrypted', 'settings.encryptOutgoing')],
    },
  ],
  calendar: [
    {
      titleKey: 'settings.calendarDisplay',
      fields: [
        text('CalendarBox', 'settings.defaultCalendar', { fallback: 'Calendar' }),
        select(
          'CalendarView',
          'settings.defaultView',
          keyed([
            ['Daily', 'calendar.day'],
            ['Weekly', 'calendar.week'],
            ['Monthly', 'calendar.month'],
            ['AgendaList', 'settings.agenda'],
          ]),
          'Weekly',
        ),
        select('CalendarTimeSlice', 'settings.timeSlotDuration', plain(['5m', '10m', '15m', '30m', '1h']), '30m'),
      ],
    },
    {
      titleKey: 'settings.workWeek',
      fields: [
        select('WeekStart', 'settings.weekStartsOn', plain(WEEK_DAYS), 'Mon'),
        select('WorkDayStart', 'settings.workDayStarts', WORK_DAY_CHOICES, '32400'),
        select('WorkDayEnd', 'settings.workDayEnds', WORK_DAY_CHOICES, '61200'),
      ],
    },
    {
      titleKey: 'settings.freeBusy',
      fields: [
        select(
          'PublishFreeBusy',
          'settings.publishFreeBusy',
          keyed([
            ['0', 'settings.disabled'],
            ['7', 'settings.days7'],
            ['14', 'settings.days14'],
            ['30', 'settings.days30'],
            ['60', 'settings.days60'],
            ['90', 'settings.days90'],
          ]),
          '0',
        ),
      ],
    },
    {
      titleKey: 'settings.calendarReminders',
      fields: [
        checkbox('CalendarAlarmEMail', 'settings.emailReminders'),
        checkbox('CalendarAlarmIM', 'settings.imReminders'),
        checkbox('CalendarAlarmCall', 'settings.phoneReminders'),
      ],
    },
  ],
  meetings: [
    {
      titleKey: 'settings.zoomIntegration',
      fields: [
        checkbox('ZelqZoomEnabled', 'settings.enableZoom'),
        text('ZelqZoomAPIUrl', 'settings.zoomApiUrl'),
        text('ZelqZoomAccountId', 'settings.accountId'),
        text('ZelqZoomClientId', 'settings.clientId'),
        { key: 'ZelqZoomClientSecret', control: 'password', labelKey: 'settings.clientSecret', fallback: '' },
        select(
          'ZelqZoomDefaultDuration',
          'settings.defaultDuration',
          keyed([
            ['15', 'settings.minutes15'],
            ['30', 'settings.minutes30'],
            ['45', 'settings.minutes45'],
            ['60', 'settings.minutes60'],
            ['90', 'settings.minutes90'],
            ['120', 'settings.minutes120'],
          ]),
          '60',
        ),
        checkbox('ZelqZoomAutoCreate', 'settings.autoCreateZoom'),
      ],
    },
  ],
  contacts: [
    {
      titleKey: 'settings.contactsSettings',
      fields: [
        text('ContactsBox', 'settings.defaultContactsFolder', { fallback: 'Contacts' }),
        checkbox('ZelqAddressbookEnabled', 'settings.enableAddressbook'),
        checkbox('ZelqAddressbookAutoSync', 'settings.autoSyncContacts'),
      ],
    },
  ],
  chat: [
    {
      titleKey: 'settings.chatSettings',
      fields: [
        checkbox('IMCarbons', 'settings.syncMessages'),
        checkbox('IMGoToAll', 'settings.routeMessages'),
        checkbox('PreferChatInPopup', 'settings.openPopup'),
        checkbox('CR_enabled', 'settings.enableChatRooms'),
      ],
    },
  ],
  files: [
    {
      titleKey: 'settings.filesSettings',
      fields: [
        checkbox('FilesArePublic', 'settings.publicByDefault'),
        checkbox('AutoLockSubscribedFile', 'settings.autoLockFiles'),
        checkbox('FilesTreeViewInvertedMode', 'settings.invertedTreeView'),
      ],
    },
    {
      titleKey: 'settings.collaboraOnline',
      fields: [
        text('CollaboraUrl', 'settings.collaboraServerUrl', { trim: true, hintKey: 'settings.collaboraUrlHint' }),
        text('WopiBridgeUrl', 'settings.wopiBridgeUrl', { trim: true, hintKey: 'settings.wopiBridgeUrlHint' }),
      ],
    },
  ],
  dialer: [
    {
      titleKey: 'settings.callSettings',
      fields: [
        checkbox('PreferCallsInPopup', 'settings.showIncomingPopup'),
        checkbox('OfferMediaInOutgoingCalls', 'settings.offerVideo'),
        text('HomePSTNNumber', 'settings.homePstnNumber'),
        text('AlternativeContact', 'settings.alternativeContact'),
      ],
    },
    {
      titleKey: 'settings.dtmfSettings',
      fields: [
        select(
          'DTMFLength',
          'settings.dtmfToneLength',
          plain(['100', '200', '300', '500']).map((c) => ({ ...c, label: c.value + ' ms' })),
          '200',
        ),
        select(
          'DTMFSendMode',
          'settings.dtmfSendMode',
          keyed([
            ['rfc2833', 'settings.rfcInBand'],
            ['info', 'settings.sipInfo'],
          ]),
          'rfc2833',
        ),
      ],
    },
    {
      titleKey: 'settings.conference',
      fields: [text('ConferencePIN', 'settings.conferencePin'), text('AccessPIN', 'settings.accessPin')],
    },
  ],
  sounds: [
    {
      titleKey: 'settings.soundSettings',
      fields: [
        checkbox('MuteSounds', 'settings.muteAllSounds'),
        select(
          'HoldMusic',
          'settings.holdMusic',
          keyed([
            ['', 'settings.defaultOption'],
            ['none', 'settings.noneOption'],
          ]),
          '',
        ),
      ],
    },
  ],
  layout: [
    {
      titleKey: 'settings.workspaceMode',
      fields: [
        select(
          'VadsLayoutMode',
          'settings.layoutMode',
          keyed([
            ['classic', 'settings.classic'],
            ['dashboard', 'settings.dashboard'],
          ]),
          'classic',
        ),
      ],
    },
    {
      titleKey: 'settings.appearance',
      fields: [
        select(
          'ZelqUnreadHighlight',
          'settings.unreadHighlight',
          keyed([
            ['none', 'settings.noneHighlight'],
            ['blue', 'settings.blue'],
            ['yellow', 'settings.yellow'],
            ['green', 'settings.green'],
            ['purple', 'settings.purple'],
            ['orange', 'settings.orange'],
          ]),
          'blue',
        ),
        select(
          'ZelqFlagColor',
          'settings.flagColor',
          keyed([
            ['gold', 'settings.gold'],
            ['red', 'settings.red'],
            ['blue', 'settings.blue'],
            ['green', 'settings.green'],
            ['purple', 'settings.purple'],
            ['orange', 'settings.orange'],
          ]),
          'gold',
        ),
      ],
    },
  ],
  notifications: [
    {
      titleKey: 'settings.eventReminders',
      fields: [text('EventReminderMinutes', 'settings.reminderTimesJson', { fallback: '[60, 30, 10]', hintKey: 'settings.reminderTimesExample' })],
    },
  ],
}
