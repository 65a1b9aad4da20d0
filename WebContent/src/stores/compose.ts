// The store "compose": how every view opens a composer. It keeps no state of its
// own; the windows live in the composer window list, which the layout renders.
import { defineStore } from 'pinia'
import { computed } from 'vue'
import { $t } from '../i18n'
import { splitAddresses } from '../services/core/engine/mail'
import {
  clearComposerWindows,
  closeComposerWindow,
  composerWindows,
  minimizeComposer,
  openComposerWindow,
  openForwardWindow,
  openReplyWindow,
  restoreComposer,
  toggleComposerWindowFullScreen,
  updateComposerDraft,
  type ComposerDraft,
  type ForwardAttachment,
} from '../services/mail/composer/composerWindows'
import {
  answeredBody,
  forwardAttachmentsOf,
  messageDate,
  prefixedSubject,
  quoteDisplayName,
  replyAllCc,
  type AnsweredMessage,
} from '../services/mail/composer/replyForward'
import { registerReset } from '../services/core/resetRegistry'

/** A new message's fields; addresses as comma-separated texts. */
export interface ComposeRequest {
  to?: string
  cc?: string
  bcc?: string
  subject?: string
  body?: string
  draftUID?: number
  draftMailbox?: string
  forwardAttachments?: ForwardAttachment[]
}

const addressTexts = (text: string | undefined) => (text ? splitAddresses(text) : [])

function openReply(message: AnsweredMessage, replyAll: boolean): string {
  return openReplyWindow({
    to: quoteDisplayName(message.from),
    cc: replyAll ? replyAllCc(message) : [],
    subject: prefixedSubject(message.subject, $t('compose.replyPrefix')),
    originalSubject: message.subject,
    from: message.from,
    date: messageDate(message),
    body: answeredBody(message),
    messageId: message.messageId,
    references: message.references,
    replyAll,
  })
}

export const useComposeStore = defineStore('compose', () => {
  const all = computed(() => composerWindows)

  function openComposer(request: ComposeRequest = {}): string {
    return openComposerWindow({
      to: addressTexts(request.to),
      cc: addressTexts(request.cc),
      bcc: addressTexts(request.bcc),
      subject: request.subject,
      body: request.body,
      draftUID: request.draftUID,
      draftMailbox: request.draftMailbox,
      forwardAttachments: request.forwardAttachments,
    })
  }

  const replyTo = (message: AnsweredMessage) => openReply(message, false)
  const replyAll = (message: AnsweredMessage) => openReply(message, true)

  function forwardEmail(message: AnsweredMessage): string {
    return openForwardWindow({
      subject: prefixedSubject(message.subject, $t('compose.forwardPrefix')),
      body: answeredBody(message),
      forwardAttachments: forwardAttachmentsOf(message),
    })
  }

  function closeComposer(id?: string): void {
    const target = id ?? composerWindows.find((window) => !window.isMinimized)?.id
    if (target) closeComposerWindow(target)
  }

  return {
    all,
    openComposer,
    replyTo,
    replyAll,
    forwardEmail,
    closeComposer,
    minimize: minimizeComposer,
    restore: restoreComposer,
    toggleComposerFullScreen: toggleComposerWindowFullScreen,
    updateDraft: (id: string, partial: Partial<ComposerDraft>) => updateComposerDraft(id, partial),
    $reset: clearComposerWindows,
  }
})

registerReset('composeStore', clearComposerWindows)
