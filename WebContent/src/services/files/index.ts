// The file storage client and the file-type tables.
export * from './fileStorage'
export * from './fileTypes'
export { INVALID_PATH, normalizeStoragePath } from './storagePaths'
