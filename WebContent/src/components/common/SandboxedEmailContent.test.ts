// @vitest-environment jsdom
// jsdom gives the frame a document of its own, written and clicked as in a browser.
import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { installNativeBridge, removeNativeBridge } from '../../testing/nativeBridge'
import SandboxedEmailContent from './SandboxedEmailContent.vue'

let wrapper: VueWrapper | undefined

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  removeNativeBridge()
  localStorage.clear()
  document.documentElement.classList.remove('dark')
})

function show(content: string, padding?: string) {
  wrapper = mount(SandboxedEmailContent, { props: { content, padding }, attachTo: document.body })
  const frame = wrapper.get('iframe').element as HTMLIFrameElement
  return { frame, doc: () => frame.contentDocument! }
}

function click(doc: Document, selector: string, type = 'click', button = 0): boolean {
  const event = new doc.defaultView!.MouseEvent(type, { bubbles: true, cancelable: true, button })
  doc.querySelector(selector)!.dispatchEvent(event)
  return event.defaultPrevented
}

describe('the message frame', () => {
  it('runs no scripts and sends no referrer', () => {
    const { frame } = show('<p>x</p>')
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin allow-popups allow-popups-to-escape-sandbox')
    expect(frame.getAttribute('title')).toBe('Email content')
    expect(frame.getAttribute('referrerpolicy')).toBe('no-referrer')
  })

  it('shows the content in a page of its own with the server as base', () => {
    const { doc } = show('<p id="m">Hello</p>')
    expect(doc().doctype?.name).toBe('html')
    expect(doc().querySelector('meta[charset]')?.getAttribute('charset')).toBe('utf-8')
    expect(doc().querySelector('meta[name=referrer]')?.getAttribute('content')).toBe('no-referrer')
    expect(doc().querySelector('base')?.getAttribute('href')).toBe(`${window.location.origin}/`)
    expect(doc().body.innerHTML).toBe('<p id="m">Hello</p>')
    expect(doc().querySelector('style')?.textContent).toContain('padding: 16px;')
  })

  it('takes the base from the stored server in the desktop program', () => {
    installNativeBridge()
    localStorage.setItem('tarnel_server', 'https://mail.example.test/"><script>x</script>/')
    const { doc } = show('<p>x</p>')
    expect(doc().querySelector('base')?.getAttribute('href')).toBe('https://mail.example.test/"><script>x</script>/')
    expect(doc().querySelectorAll('script')).toHaveLength(0)
  })

  it('writes its page again when the content, the padding or the theme changes', async () => {
    const { doc } = show('<p>first</p>', '16px 24px')
    expect(doc().querySelector('style')?.textContent).toContain('padding: 16px 24px;')
    await wrapper!.setProps({ content: '<p>second</p>' })
    expect(doc().body.innerHTML).toBe('<p>second</p>')
    await wrapper!.setProps({ padding: '4px' })
    expect(doc().querySelector('style')?.textContent).toContain('padding: 4px;')
    expect(doc().documentElement.classList.contains('dark')).toBe(false)
    document.documentElement.classList.add('dark')
    await vi.waitFor(() => expect(doc().documentElement.classList.contains('dark')).toBe(true))
    document.documentElement.classList.remove('dark')
    await vi.waitFor(() => expect(doc().documentElement.classList.contains('dark')).toBe(false))
  })

  it.each([
    ['a web link', '<a href="https://example.test/a?b=1">x</a>', 'https://example.test/a?b=1'],
    ['a relative link, against the server', '<a href="help/faq.html">x</a>', `${window.location.origin}/help/faq.html`],
    ['a mail link', '<a href="mailto:bob@example.test">x</a>', 'mailto:bob@example.test'],
    ['a phone link', '<a href="tel:+4930123">x</a>', 'tel:+4930123'],
  ])('opens %s in a new window instead of the frame', (_name, content, url) => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const { doc } = show(`${content}<b>text</b>`)
    expect(click(doc(), 'a')).toBe(true)
    expect(open).toHaveBeenCalledWith(url, '_blank', 'noopener,noreferrer')
    // Text outside links keeps its own behaviour.
    expect(click(doc(), 'b')).toBe(false)
    expect(open).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['"#"', '<a href="#">x</a>'],
    ['fragment', '<a href="#section-2">x</a><p id="section-2">two</p>'],
    ['javascript:', '<a href=" JavaScript:parent.pwned=1">x</a>'],
    ['data:', '<a href="data:text/html,hi">x</a>'],
    ['cid:', '<a href="cid:part1">x</a>'],
  ])('opens nothing and stays put for a %s link', (_name, content) => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const { doc } = show(content)
    expect(click(doc(), 'a')).toBe(true)
    expect(open).not.toHaveBeenCalled()
  })

  it('opens links of nested elements, and on a middle click but not a right click', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const { doc } = show('<a href="https://example.test/"><span><img alt="logo"></span></a>')
    expect(click(doc(), 'img', 'auxclick', 2)).toBe(false)
    expect(open).not.toHaveBeenCalled()
    expect(click(doc(), 'img', 'auxclick', 1)).toBe(true)
    expect(click(doc(), 'span')).toBe(true)
    expect(open).toHaveBeenCalledTimes(2)
  })

  it('keeps opening links after the page was written again', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const { doc } = show('<p>x</p>')
    await wrapper!.setProps({ content: '<a href="https://example.test/b">b</a>' })
    click(doc(), 'a')
    expect(open).toHaveBeenCalledWith('https://example.test/b', '_blank', 'noopener,noreferrer')
  })

  it('opens links with the desktop program, ignoring its failures', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const invoke = installNativeBridge({
      open_url: () => {
        throw 'open failed: no handler'
      },
    })
    const { doc } = show('<a href="https://example.test/c">c</a>')
    click(doc(), 'a')
    await nextTick()
    expect(invoke).toHaveBeenCalledWith('open_url', { url: 'https://example.test/c' })
    expect(open).not.toHaveBeenCalled()
  })

  it('opens nothing for messages posted to the page', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const { frame } = show('<p>x</p>')
    frame.contentWindow!.parent.postMessage({ type: 'tervalo-open-url', url: 'https://evil.test/' }, '*')
    window.postMessage({ type: 'tervalo-open-url', url: 'https://evil.test/' }, '*')
    await new Promise((settle) => setTimeout(settle, 20))
    expect(open).not.toHaveBeenCalled()
  })
})
