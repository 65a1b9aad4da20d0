// Notes: notebooks, the notes in them, and the server's rendering of a note.
export * from './notebooks'
export * from './noteMessage'
export * from './noteRendering'
