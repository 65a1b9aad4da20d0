// The composer's parts that other views share: the file icon, the attachment row and its menu.
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { attachmentClipboard, setClipboardAttachments } from '../../services/mail/composer/attachmentClipboard'
import AttachmentContextMenu from './AttachmentContextMenu.vue'
import AttachmentItem from './AttachmentItem.vue'
import FileIcon from './FileIcon.vue'

const global = { mocks: { $t: (key: string) => key } }
afterEach(() => setClipboardAttachments([]))

describe('the file icon', () => {
  it.each([
    ['Docs/', 'folder'],
    ['Folder', 'folder'],
    ['report.pdf', 'file'],
  ])('of %s draws a %s', (filename, kind) => {
    expect(mount(FileIcon, { props: { filename } }).find('svg').attributes('data-file-icon')).toBe(kind)
  })

  it('labels a page with its extension, upper case, at most four letters', () => {
    expect(
      mount(FileIcon, { props: { filename: 'slides.pptxx' } })
        .find('text')
        .text(),
    ).toBe('PPTX')
  })
})

describe('the compact attachment row', () => {
  it('copies a stored part into the clipboard on a right click', async () => {
    const wrapper = mount(AttachmentItem, { props: { compact: true, attachment: { name: 'a.pdf', size: 10, mailbox: 'INBOX', uid: 3 } }, global })
    await wrapper.find('[data-attachment-item]').trigger('contextmenu')
    expect(attachmentClipboard).toEqual([{ filename: 'a.pdf', type: 'application/octet-stream', size: 10, partId: '', mailbox: 'INBOX', uid: 3 }])
  })

  it('offers open only with a source and not while uploading, and remove unless read-only', () => {
    const buttons = (attachment: object, readonly = false) =>
      mount(AttachmentItem, { props: { compact: true, readonly, attachment: { name: 'a.txt', size: 1, ...attachment } }, global })
        .findAll('button')
        .map((button) => button.attributes('aria-label'))
    expect(buttons({ serverPath: '/a.txt' })).toEqual(['compose.open', 'compose.remove'])
    expect(buttons({ serverPath: '/a.txt', uploadProgress: 40 })).toEqual(['compose.remove'])
    expect(buttons({}, true)).toEqual([])
  })
})

describe('the attachment context menu', () => {
  it('is pulled back into the window near its right and bottom edges', async () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 200, height: 100 } as DOMRect)
    mount(AttachmentContextMenu, {
      props: { show: true, x: window.innerWidth - 10, y: window.innerHeight - 10, totalAttachments: 3, hasClipboardData: true },
      global,
      attachTo: document.body,
    })
    await nextTick()
    await nextTick()
    const menu = document.body.querySelector<HTMLElement>('[role=menu]')!
    expect(menu.style.left).toBe(window.innerWidth - 204 + 'px')
    expect(menu.style.top).toBe(window.innerHeight - 104 + 'px')
    expect(Array.from(menu.querySelectorAll('button')).map((button) => button.textContent?.trim())).toEqual([
      'mail.copyAsAttachment',
      'mail.addToClipboard',
      'mail.copyAllAttachments (3)',
    ])
  })
})
