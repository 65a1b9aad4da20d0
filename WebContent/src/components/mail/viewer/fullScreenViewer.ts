// Whether the full-screen viewer is open. The message viewer's button opens it,
// and so does Enter in the message list.
import { ref } from 'vue'

export const fullScreenOpen = ref(false)
