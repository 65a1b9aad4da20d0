// The dialogs about one file or folder (lock, public link) read its attributes
// when they open and keep their buttons disabled until the answer is in.
import { onMounted, ref, type Ref } from 'vue'
import { getFileAttributes, type FileAttributes } from '../../services/files'

/** Reads the attributes of `path` on mount and hands them to `apply` (null when they cannot be read); answers the busy flag. */
export function useFileAttributes(path: string, apply: (attributes: FileAttributes | null) => void): Ref<boolean> {
  const busy = ref(true)
  onMounted(async () => {
    apply(await getFileAttributes(path).catch(() => null))
    busy.value = false
  })
  return busy
}
