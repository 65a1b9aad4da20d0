// The store "im": the roster with its subscription states and presence, the
// subscription requests waiting for the user's answer, one chat per peer with
// its messages, typing indicators, unread counts and pop-up notifications.
// The server's asynchronous readIM, presence and rosterItem elements keep it
// current; the roster itself changes only when the server reports a change.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { createComposingTimers } from '../services/contacts/chat/composingTimers'
import { addressName, readIncomingIM, readIncomingPresence, readIncomingRosterItem } from '../services/contacts/chat/incoming'
import { presenceRank } from '../services/contacts/chat/presenceValues'
import { loadRosterList, sendChatState, sendChatText, setRosterItem } from '../services/contacts/chat/protocol'
import {
  HISTORY_STEP_BYTES,
  historySize,
  isSafePeer,
  listPastChats,
  readHistoryBytes,
  readHistoryStep,
  type PastChat,
} from '../services/contacts/chat/history'
import { errorText } from '../services/core/errorText'
import { registerReset } from '../services/core/resetRegistry'
import { getTARNELClient, type TARNELElement } from '../services/core/tarnel'
import { createClientBinding } from '../services/core/tarnel/clientBinding'

export interface RosterBuddy {
  jid: string
  name: string
  groups: string[]
  presence: string
  statusText: string
  subscription: string
  ask?: string
}

export interface SubscriptionRequest {
  jid: string
  name: string
  timestamp: Date
}

export interface ChatMessage {
  id: string
  from: string
  to: string
  body: string
  timestamp: Date
  incoming: boolean
  pending: boolean
  delivered: boolean
  read: boolean
  type: 'text'
}

export interface ChatSession {
  id: string
  peer: string
  name: string
  type: 'direct'
  messages: ChatMessage[]
  unread: number
  composing: boolean
  lastMessage: string
  lastUpdated: Date
  pinned: boolean
  muted: boolean
  historyLoaded: boolean
  logFileSize: number
  logPosition: number
}

export interface ChatNotification {
  peer: string
  name: string
  body: string
  timestamp: Date
}

export type { PastChat }

/** An incoming text equal to one received this recently is a repeated delivery. */
const DUPLICATE_WINDOW_MS = 60000
/** A history line this close to a message the chat already shows is that message. */
const HISTORY_DUPLICATE_WINDOW_MS = 120000

function byPresenceThenName(a: RosterBuddy, b: RosterBuddy): number {
  return presenceRank(a.presence) - presenceRank(b.presence) || a.name.localeCompare(b.name)
}

export const useImStore = defineStore('im', () => {
  const initialized = ref(false)
  const buddies = ref(new Map<string, RosterBuddy>())
  const chats = ref(new Map<string, ChatSession>())
  const activeChat = ref<string | null>(null)
  const subscriptionRequests = ref<SubscriptionRequest[]>([])
  const pastChats = ref<PastChat[]>([])
  const chatNotifications = ref<ChatNotification[]>([])

  const composingTimers = createComposingTimers()
  // Per peer, the cut head of the last history step read, joined to the next one.
  const historyCarries = new Map<string, Uint8Array>()
  let messageCounter = 0

  const buddyList = computed(() => [...buddies.value.values()])
  const onlineBuddies = computed(() => buddyList.value.filter((buddy) => buddy.presence !== 'offline').sort(byPresenceThenName))
  const offlineBuddies = computed(() => buddyList.value.filter((buddy) => buddy.presence === 'offline').sort(byPresenceThenName))
  const sortedChats = computed(() =>
    [...chats.value.values()].sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.lastUpdated.getTime() - a.lastUpdated.getTime()),
  )
  const totalUnread = computed(() => [...chats.value.values()].reduce((sum, chat) => sum + chat.unread, 0))
  const pendingOutgoingSubscriptions = computed(() => buddyList.value.filter((buddy) => buddy.ask === 'subscribe'))

  function nextMessageId(): string {
    messageCounter += 1
    return 'msg-' + Date.now() + '-' + messageCounter
  }

  function getOrCreateChat(peer: string, name?: string): ChatSession {
    const existing = chats.value.get(peer)
    if (existing) return existing
    chats.value.set(peer, {
      id: peer,
      peer,
      name: name || addressName(peer),
      type: 'direct',
      messages: [],
      unread: 0,
      composing: false,
      lastMessage: '',
      lastUpdated: new Date(),
      pinned: false,
      muted: false,
      historyLoaded: false,
      logFileSize: 0,
      logPosition: 0,
    })
    return chats.value.get(peer)!
  }

  // ---- asynchronous elements -------------------------------------------------

  function handleReadIM(element: TARNELElement): void {
    const incoming = readIncomingIM(element)
    if (!incoming) return
    // A buddy's chat carries the roster's name, as when it is opened from the buddy list.
    const chat = getOrCreateChat(incoming.peer, buddies.value.get(incoming.peer)?.name)
    if (incoming.kind === 'composing') {
      chat.composing = true
      composingTimers.setComposing(incoming.peer, () => {
        chat.composing = false
      })
      return
    }
    if (incoming.kind === 'paused') {
      chat.composing = false
      composingTimers.clearComposing(incoming.peer)
      return
    }
    if (incoming.kind !== 'text') return
    chat.composing = false
    composingTimers.clearComposing(incoming.peer)
    const now = new Date()
    const repeated = chat.messages.some(
      (message) => message.incoming && message.body === incoming.text && now.getTime() - message.timestamp.getTime() < DUPLICATE_WINDOW_MS,
    )
    if (repeated) return
    chat.messages.push({
      id: nextMessageId(),
      from: incoming.peer,
      to: '',
      body: incoming.text,
      timestamp: now,
      incoming: true,
      pending: false,
      delivered: true,
      read: false,
      type: 'text',
    })
    chat.lastMessage = incoming.text
    chat.lastUpdated = now
    if (activeChat.value === incoming.peer) return
    chat.unread += 1
    if (!chat.muted) chatNotifications.value.push({ peer: incoming.peer, name: chat.name, body: incoming.text, timestamp: now })
  }

  function handlePresence(element: TARNELElement): void {
    const incoming = readIncomingPresence(element)
    if (!incoming) return
    if (incoming.kind === 'subscribe') {
      if (!subscriptionRequests.value.some((request) => request.jid === incoming.address)) {
        subscriptionRequests.value.push({ jid: incoming.address, name: addressName(incoming.address), timestamp: new Date() })
      }
      return
    }
    if (incoming.kind !== 'presence') return
    const known = buddies.value.get(incoming.address) ?? {
      jid: incoming.address,
      name: addressName(incoming.address),
      groups: [],
      presence: 'offline',
      statusText: '',
      subscription: 'both',
    }
    // A new record rather than a changed one, so every view of the buddy refreshes.
    buddies.value.set(incoming.address, { ...known, presence: incoming.presence, statusText: incoming.statusText })
  }

  function handleRosterItem(element: TARNELElement): void {
    const item = readIncomingRosterItem(element)
    if (!item) return
    if (item.subscription === 'remove') {
      buddies.value.delete(item.address)
      return
    }
    if (item.subscription === 'none') {
      subscriptionRequests.value = subscriptionRequests.value.filter((request) => request.jid !== item.address)
    }
    const known = buddies.value.get(item.address)
    if (known) {
      buddies.value.set(item.address, {
        ...known,
        name: item.name || known.name,
        subscription: item.subscription || known.subscription,
        groups: item.groups.length ? item.groups : known.groups,
        ask: item.ask || undefined,
      })
      return
    }
    buddies.value.set(item.address, {
      jid: item.address,
      name: item.name || addressName(item.address),
      groups: item.groups,
      presence: 'offline',
      statusText: '',
      subscription: item.subscription || 'none',
      ask: item.ask || undefined,
    })
  }

  // ---- actions ---------------------------------------------------------------

  let initializing: Promise<void> | null = null
  // Bumped by reset, so an initialisation still running at logout leaves no trace.
  let generation = 0
  // The handlers and the session's signals belong to one protocol client. A silent login after a
  // lost session brings a new client and a new server session, which know neither: they are
  // bound again there, keeping the chats.
  const binding = createClientBinding((client) => [
    client.onAsync('readIM', handleReadIM),
    client.onAsync('presence', handlePresence),
    client.onAsync('rosterItem', handleRosterItem),
  ])

  function initialize(): Promise<void> {
    if (initialized.value && binding.isCurrent()) return Promise.resolve()
    initializing ??= runInitialize(generation, !initialized.value).finally(() => {
      initializing = null
    })
    return initializing
  }

  async function runInitialize(started: number, firstInLogin: boolean): Promise<void> {
    const client = getTARNELClient()
    binding.bind()
    try {
      await client.request('signalBind', { clientID: 'im-' + Date.now(), readIM: 'yes', presence: 'yes' })
    } catch {
      // without the binding no events arrive, but the roster still loads
    }
    // In a later session the presence store announces the user's own choice.
    if (firstInLogin) {
      try {
        await client.request('presenceSet', { body: '<presence>online</presence><status/>' })
      } catch {
        // the presence menu can set it again
      }
    }
    if (started !== generation) return
    // Buddies may have come and gone while no session heard them.
    await loadRoster()
    if (started !== generation) return
    if (firstInLogin) void loadPastChats()
    initialized.value = true
  }

  async function loadRoster(): Promise<void> {
    try {
      const { roster, pendingSubscriptions } = await loadRosterList()
      const map = new Map<string, RosterBuddy>()
      for (const entry of roster) {
        if (!entry.jid) continue
        map.set(entry.jid, {
          jid: entry.jid,
          name: entry.name || addressName(entry.jid),
          groups: entry.groups ?? [],
          presence: entry.presence || 'offline',
          statusText: entry.status ?? '',
          subscription: entry.subscription || 'none',
        })
      }
      buddies.value = map
      for (const { jid } of pendingSubscriptions) {
        if (!jid || subscriptionRequests.value.some((request) => request.jid === jid)) continue
        subscriptionRequests.value.push({ jid, name: addressName(jid), timestamp: new Date() })
      }
    } catch {
      // a roster that cannot be read stays as it was
    }
  }

  async function sendMessage(peer: string, text: string): Promise<ChatMessage> {
    const chat = getOrCreateChat(peer, buddies.value.get(peer)?.name)
    const message: ChatMessage = {
      id: nextMessageId(),
      from: '',
      to: peer,
      body: text,
      timestamp: new Date(),
      incoming: false,
      pending: true,
      delivered: false,
      read: false,
      type: 'text',
    }
    chat.messages.push(message)
    chat.lastMessage = text
    chat.lastUpdated = message.timestamp
    const replace = (changes: Partial<ChatMessage>): ChatMessage => {
      const updated = { ...message, ...changes }
      const index = chat.messages.findIndex((entry) => entry.id === message.id)
      if (index >= 0) chat.messages[index] = updated
      return updated
    }
    try {
      await sendChatText(peer, text)
    } catch (failure) {
      replace({ pending: false })
      throw failure
    }
    return replace({ pending: false, delivered: true })
  }

  async function sendComposing(peer: string): Promise<void> {
    await sendChatState(peer, 'composing').catch(() => undefined)
  }

  async function sendPaused(peer: string): Promise<void> {
    await sendChatState(peer, 'paused').catch(() => undefined)
  }

  function selectChat(peer: string): void {
    const chat = chats.value.get(peer)
    if (!chat) return
    activeChat.value = peer
    chat.unread = 0
    void loadChatHistory(peer)
  }

  async function loadPastChats(): Promise<void> {
    pastChats.value = await listPastChats()
  }

  /** Reads the next older step of a peer's history into its chat. */
  async function loadChatHistory(peer: string, force = false): Promise<void> {
    const chat = chats.value.get(peer)
    if (!chat || (chat.historyLoaded && !force)) return
    if (!isSafePeer(peer)) {
      chat.historyLoaded = true
      return
    }
    try {
      if (chat.logFileSize === 0) {
        const size = await historySize(peer)
        chat.logFileSize = size
        chat.logPosition = size
      }
      const start = Math.max(0, chat.logPosition - HISTORY_STEP_BYTES)
      if (chat.logPosition - start <= 0) {
        chat.historyLoaded = true
        return
      }
      const bytes = await readHistoryBytes(peer, start, chat.logPosition - start)
      const step = readHistoryStep(bytes, historyCarries.get(peer) ?? new Uint8Array(0), start === 0)
      historyCarries.set(peer, step.carry)
      const parsed: ChatMessage[] = step.entries.map((entry, index) => ({
        id: 'hist-' + entry.timeText + '-' + index,
        from: entry.from || (entry.incoming ? peer : ''),
        to: entry.incoming ? '' : peer,
        body: entry.body,
        timestamp: entry.time,
        incoming: entry.incoming,
        pending: false,
        delivered: true,
        read: true,
        type: 'text',
      }))
      const fresh = parsed.filter(
        (message) =>
          !chat.messages.some(
            (known) =>
              known.body === message.body &&
              known.incoming === message.incoming &&
              Math.abs(known.timestamp.getTime() - message.timestamp.getTime()) < HISTORY_DUPLICATE_WINDOW_MS,
          ),
      )
      fresh.sort((a, b) => a.timestamp.getTime() - b.timestamp.getTime())
      chat.messages.unshift(...fresh)
      chat.logPosition = start
      if (start === 0) chat.historyLoaded = true
    } catch (failure) {
      const text = errorText(failure, '')
      // No history file yet: nothing to read. Other failures are tried again at the next opening.
      if (/not found|unknown|does not exist/i.test(text)) chat.historyLoaded = true
    }
  }

  function closeChat(): void {
    activeChat.value = null
  }

  function startChat(buddy: RosterBuddy): void {
    getOrCreateChat(buddy.jid, buddy.name)
    selectChat(buddy.jid)
  }

  function dropRequest(jid: string): void {
    subscriptionRequests.value = subscriptionRequests.value.filter((request) => request.jid !== jid)
  }

  async function addBuddy(jid: string, name?: string, group?: string): Promise<void> {
    await setRosterItem(jid, { subscription: 'subBoth', name, groups: group ? [group] : undefined })
  }

  async function acceptSubscription(jid: string): Promise<void> {
    dropRequest(jid)
    await setRosterItem(jid, { subscription: 'subBoth' })
  }

  async function rejectSubscription(jid: string): Promise<void> {
    dropRequest(jid)
    await setRosterItem(jid, { subscription: 'unsubscribed' })
  }

  async function removeBuddy(jid: string): Promise<void> {
    await setRosterItem(jid, { subscription: 'remove' })
  }

  async function changeBuddyGroup(jid: string, group?: string): Promise<void> {
    await setRosterItem(jid, { subscription: 'update', groups: group ? [group] : [] })
  }

  function togglePin(peer: string): void {
    const chat = chats.value.get(peer)
    if (chat) chat.pinned = !chat.pinned
  }

  function toggleMute(peer: string): void {
    const chat = chats.value.get(peer)
    if (chat) chat.muted = !chat.muted
  }

  function deleteChat(peer: string): void {
    chats.value.delete(peer)
    if (activeChat.value === peer) activeChat.value = null
  }

  function dismissChatNotification(index: number): void {
    chatNotifications.value.splice(index, 1)
  }

  function reset(): void {
    generation += 1
    binding.release()
    composingTimers.clearAll()
    historyCarries.clear()
    initialized.value = false
    buddies.value = new Map()
    chats.value = new Map()
    activeChat.value = null
    subscriptionRequests.value = []
    pastChats.value = []
    chatNotifications.value = []
  }

  registerReset('im', reset)

  return {
    initialized,
    buddies,
    chats,
    activeChat,
    subscriptionRequests,
    pastChats,
    chatNotifications,
    onlineBuddies,
    offlineBuddies,
    sortedChats,
    totalUnread,
    pendingOutgoingSubscriptions,
    initialize,
    loadRoster,
    loadPastChats,
    loadChatHistory,
    sendMessage,
    sendComposing,
    sendPaused,
    selectChat,
    closeChat,
    startChat,
    addBuddy,
    acceptSubscription,
    rejectSubscription,
    removeBuddy,
    changeBuddyGroup,
    togglePin,
    toggleMute,
    deleteChat,
    dismissChatNotification,
    getOrCreateChat,
    reset,
  }
})
