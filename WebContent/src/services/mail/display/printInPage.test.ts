// The printable page inside the application's document, as the desktop window prints it.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { setLocale } from '../../../i18n'
import { initI18n } from '../../../i18n/setup'
import { buildPrintHtml, printMessage } from '../list/print'
import { PRINT_PAGE_ATTRIBUTE, showPrintPage } from './printInPage'

beforeAll(() => {
  initI18n()
  setLocale('en')
})
afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
  delete window.__TERVALO__
  document.head.innerHTML = ''
  document.body.innerHTML = ''
})

const printPages = () => document.querySelectorAll(`[${PRINT_PAGE_ATTRIBUTE}]`)
const MESSAGE = {
  subject: 'Boiler service',
  from: 'Ola <ola@example.test>',
  to: 'anna@example.test',
  attachments: [{ filename: 'plan.pdf', size: 10 }],
}

describe('the print-only page', () => {
  it('holds the page in a shadow root beside the application, with its styles and without script', () => {
    document.body.innerHTML = '<div id="app">Inbox</div>'
    const host = showPrintPage(buildPrintHtml(MESSAGE, '<p>Body line</p><script>globalThis.ran = true</script>'))
    expect(host.parentElement).toBe(document.body)
    expect(document.getElementById('app')!.textContent).toBe('Inbox')
    const root = host.shadowRoot!
    expect(root.querySelector('table.header')!.textContent).toContain('Subject:Boiler service')
    expect(root.querySelector('.body')!.innerHTML).toBe('<p>Body line</p>')
    expect(root.querySelector('.attachments')!.textContent).toContain('plan.pdf')
    expect(root.querySelector('style')!.textContent).toContain(':host')
    expect(root.querySelectorAll('script, meta, title')).toHaveLength(0)
    expect((globalThis as { ran?: boolean }).ran).toBeUndefined()
    // Printing shows only this element; on screen it is hidden.
    const documentStyle = document.head.querySelector('style')!.textContent!
    expect(documentStyle).toContain(`body > :not([${PRINT_PAGE_ATTRIBUTE}]) { display: none !important; }`)
    expect(documentStyle).toMatch(/@media screen \{ \[data-print-page\] \{ display: none/)
  })

  it('replaces the page of an earlier print and adds the document style once', () => {
    showPrintPage(buildPrintHtml({ subject: 'First' }, 'one'))
    showPrintPage(buildPrintHtml({ subject: 'Second' }, 'two'))
    expect(printPages()).toHaveLength(1)
    expect(printPages()[0].shadowRoot!.querySelector('.body')!.textContent).toBe('two')
    expect(document.head.querySelectorAll('style')).toHaveLength(1)
  })
})

describe('printing a message', () => {
  it('prints the main window in the desktop window and opens no new window', () => {
    window.__TERVALO__ = { invoke: () => Promise.resolve(null), transformCallback: () => 0 }
    const print = vi.fn()
    vi.stubGlobal('print', print)
    const open = vi.spyOn(window, 'open')
    printMessage(MESSAGE, '<p>Body line</p>')
    expect(print).toHaveBeenCalledOnce()
    expect(open).not.toHaveBeenCalled()
    expect(printPages()[0].shadowRoot!.querySelector('.body')!.textContent).toBe('Body line')
  })

  it('opens a new window in a browser and tells when it was blocked', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null)
    const alert = vi.fn()
    vi.stubGlobal('alert', alert)
    printMessage(MESSAGE, '<p>Body line</p>')
    expect(open).toHaveBeenCalledWith('', '_blank')
    expect(alert).toHaveBeenCalledWith('Print window was blocked. Please allow popups for this site.')
    expect(printPages()).toHaveLength(0)
  })
})
