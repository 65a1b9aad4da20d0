// How the mail screens write a size: the list, the reading pane, the attachment tiles,
// the composer's attachment rows and the printed message all read the same.

/** "N B" below 1 KB, else KB or MB with one decimal. */
export function byteSizeText(bytes: number): string {
  if (bytes < 1024) return bytes + ' B'
  if (bytes < 1048576) return (bytes / 1024).toFixed(1) + ' KB'
  return (bytes / 1048576).toFixed(1) + ' MB'
}
