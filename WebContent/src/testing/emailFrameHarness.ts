// A page for the browser tests of the message display policy: the real sanitiser and frame,
// reached from the test through `window.emailFrameHarness`.
import { createApp, h, ref } from 'vue'
import SandboxedEmailContent from '../components/common/SandboxedEmailContent.vue'
import { plainTextToHtml } from '../services/mail/display/plainTextToHtml'
import { sanitizeEmailHtml } from '../services/mail/display/sanitizeEmailHtml'

const content = ref('')
// Fitting the frame to its message (as a conversation card does) is chosen when the page starts.
const fitContent = new URLSearchParams(location.search).has('fit')

createApp({
  render: () => h('div', { style: 'width: 800px; height: 600px' }, [h(SandboxedEmailContent, { content: content.value, fitContent })]),
}).mount('#app')

declare global {
  interface Window {
    emailFrameHarness: {
      sanitizeEmailHtml: typeof sanitizeEmailHtml
      plainTextToHtml: typeof plainTextToHtml
      show(html: string): void
    }
  }
}

window.emailFrameHarness = {
  sanitizeEmailHtml,
  plainTextToHtml,
  show(html: string) {
    content.value = html
  },
}
