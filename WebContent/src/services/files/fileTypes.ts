// What a file's name (or MIME type) says about it: office document, shown in
// the browser, image, and the three colours of its icon (sheet, folded corner,
// label band) that the file browser, the mail view and the file icons share.

export type FileTypeColors = readonly [sheet: string, corner: string, band: string]

export const OFFICE_EXTENSIONS: ReadonlySet<string> = new Set([
  'doc',
  'docx',
  'docm',
  'dot',
  'dotm',
  'dotx',
  'odt',
  'rtf',
  'xls',
  'xlsx',
  'xlsm',
  'xlt',
  'xltm',
  'xltx',
  'ods',
  'csv',
  'ppt',
  'pptx',
  'pptm',
  'pot',
  'potm',
  'potx',
  'odp',
])

export const PREVIEWABLE_EXTENSIONS: ReadonlySet<string> = new Set([
  'jpg',
  'jpeg',
  'png',
  'gif',
  'webp',
  'svg',
  'bmp',
  'pdf',
  'txt',
  'html',
  'htm',
  'css',
  'js',
  'json',
  'xml',
])

export const IMAGE_EXTENSIONS: ReadonlySet<string> = new Set(['jpg', 'jpeg', 'png', 'gif', 'webp', 'svg', 'bmp', 'ico', 'tiff', 'tif'])

export const DEFAULT_FILE_COLORS: FileTypeColors = ['#9E9E9E', '#8E8E8E', '#7E7E7E']
export const FOLDER_COLORS: FileTypeColors = ['#FFF8E1', '#FFE082', '#FFA000']

function family(extensions: string, colors: FileTypeColors): [string, FileTypeColors][] {
  return extensions.split(' ').map((extension) => [extension, colors])
}

export const FILE_TYPE_COLORS: ReadonlyMap<string, FileTypeColors> = new Map([
  ...family('pdf', ['#FF6B6B', '#E05252', '#CC4444']),
  ...family('doc docx docm dot dotx dotm odt rtf', ['#4A90D9', '#3B7CC0', '#2D68A8']),
  ...family('xls xlsx xlsm xlt xltx xltm ods csv', ['#4CAF50', '#43A047', '#388E3C']),
  ...family('ppt pptx pptm pot potx potm odp', ['#FF9800', '#FB8C00', '#F57C00']),
  ...family('jpg jpeg png gif bmp webp svg ico tiff tif', ['#AB47BC', '#9C27B0', '#8E24AA']),
  ...family('zip rar 7z tar gz gzip bz2 xz', ['#8D6E63', '#795548', '#6D4C41']),
  ...family('mp3 wav ogg flac aac wma m4a', ['#EC407A', '#E91E63', '#D81B60']),
  ...family('mp4 avi mkv mov wmv flv webm mpeg mpg', ['#EF5350', '#F44336', '#E53935']),
  ...family('txt', ['#78909C', '#607D8B', '#546E7A']),
  ...family('html htm css js ts json xml xsl py java c cpp h hpp sql sh bat ps1 rb php go rs swift kt', ['#26A69A', '#009688', '#00897B']),
  ...family('eml msg', ['#5C6BC0', '#3F51B5', '#3949AB']),
  ...family('exe dmg iso apk ipa', ['#546E7A', '#455A64', '#37474F']),
])

/** Extensions for the icon colours of names that have none of their own. */
export const MIME_TYPE_EXTENSIONS: ReadonlyMap<string, string> = new Map([
  ['application/pdf', 'pdf'],
  ['application/msword', 'doc'],
  ['application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'docx'],
  ['application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'xlsx'],
  ['application/vnd.openxmlformats-officedocument.presentationml.presentation', 'pptx'],
  ['application/vnd.ms-excel', 'xls'],
  ['application/vnd.ms-powerpoint', 'ppt'],
  ['application/zip', 'zip'],
  ['application/x-rar-compressed', 'rar'],
  ['application/x-7z-compressed', '7z'],
  ['application/gzip', 'gz'],
  ['text/plain', 'txt'],
  ['text/html', 'html'],
  ['text/css', 'css'],
  ['text/javascript', 'js'],
  ['application/javascript', 'js'],
  ['application/json', 'json'],
  ['application/xml', 'xml'],
  ['text/xml', 'xml'],
  ['image/jpeg', 'jpg'],
  ['image/png', 'png'],
  ['image/gif', 'gif'],
  ['image/webp', 'webp'],
  ['image/svg+xml', 'svg'],
  ['image/bmp', 'bmp'],
  ['audio/mpeg', 'mp3'],
  ['audio/wav', 'wav'],
  ['audio/ogg', 'ogg'],
  ['video/mp4', 'mp4'],
  ['video/webm', 'webm'],
  ['video/x-msvideo', 'avi'],
  ['message/rfc822', 'eml'],
])

/** The text after the last ".", in lower case; empty when the name has no ".". */
export function getFileExtension(fileName: string): string {
  const dot = fileName.lastIndexOf('.')
  return dot < 0 ? '' : fileName.slice(dot + 1).toLowerCase()
}

export function isOfficeFile(fileName: string): boolean {
  return OFFICE_EXTENSIONS.has(getFileExtension(fileName))
}

export function isPreviewableFile(fileName: string): boolean {
  return PREVIEWABLE_EXTENSIONS.has(getFileExtension(fileName))
}

export function isImageFile(fileName: string): boolean {
  return IMAGE_EXTENSIONS.has(getFileExtension(fileName))
}

/** The icon colours by the name's extension; a name without one goes by its MIME type. */
export function getFileTypeColors(fileName: string, mimeType?: string): FileTypeColors {
  const extension = getFileExtension(fileName) || MIME_TYPE_EXTENSIONS.get((mimeType ?? '').toLowerCase()) || ''
  return FILE_TYPE_COLORS.get(extension) ?? DEFAULT_FILE_COLORS
}
